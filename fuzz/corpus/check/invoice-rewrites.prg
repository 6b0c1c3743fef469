! invoice.prg - print the open invoices of one customer
! Asks for a customer number, then lists every unpaid invoice with its total.

LOCAL CUSTNO, TOTAL, COUNT
USE "invoices" INDEX "invcust"

INPUT "Customer number: " TO CUSTNO
IF CUSTNO <= 0 THEN
   PRINT "No customer given."
   RETURN
ENDIF

SEEK CUSTNO
TOTAL = 0
COUNT = 0
WHILE NOT PASTEND() AND INV.CUSTNO = CUSTNO
   IF INV.PAID = FALSE THEN
      PRINT INV.NUMBER, INV.DATE, STRPAD(TOSTR(INV.AMOUNT), 12)
      TOTAL += INV.AMOUNT
      COUNT += 1
   ENDIF
   NEXT
ENDWHILE

/* The summary line: the amount is printed with two decimals,
   the count as a whole number. */
PRINT "Open invoices: ", COUNT, \
      "  total: ", TOSTR(TOTAL * 1.00)
IF TOTAL > 10000.50 THEN
   PRINT "\34Credit limit\34 exceeded - tell the account manager."
ENDIF
CLOSE
