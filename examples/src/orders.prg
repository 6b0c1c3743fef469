! orders.prg - enter new orders until the user leaves the form empty
LOCAL ITEM, QTY, PRICE
USE "orders"
WHILE TRUE
   INPUT "Item (empty to stop): " TO ITEM
   IF LEN(TRIM(ITEM)) = 0 THEN BREAK
   INPUT "Quantity: " TO QTY
   PRICE = LOOKUP("prices", ITEM)
   IF QTY >= 100 THEN PRICE = PRICE * 0.95   ! bulk discount
   CREATE RECORD
   ORDERS.ITEM = UPCASE(ITEM)
   ORDERS.QTY = QTY
   ORDERS.AMOUNT = QTY * PRICE
   ORDERS.DATE = TODAY()
   PUT
ENDWHILE
PRINT "Orders entered: ", LASTREC()
