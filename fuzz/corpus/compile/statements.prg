! a small report
USE customers
LET total = 0
FOR I = 1 TO 10
  total.sum += amount[I] * 1.5 - -2 ** 2
  IF total.sum >= 32767 THEN PRINT "big\7\"", ABS(total.sum) <> 0.125
NEXT
CALC COLUMN 3 WIDTH 12 CONCEAL
PLOT BAR STACKED LEGEND "sales"
/* a block
   comment */ RETURN
