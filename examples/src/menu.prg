! menu.prg - the main menu of the order desk
DEFINE FORM MAINMENU
   TEXT 2, 10 "ORDER DESK"
   TEXT 4, 10 "1  Enter orders"
   TEXT 5, 10 "2  Open invoices"
   TEXT 6, 10 "3  Sales chart"
   TEXT 8, 10 "0  Leave"
   FIELD 10, 10 CHOICE NUM(1)
ENDFORM

CHOICE = -1
WHILE CHOICE <> 0
   GETFORM MAINMENU
   CASE CHOICE
      1: DO "orders"
      2: DO "invoice"
      3: DO "chart"
      OTHERWISE: BREAK
   ENDCASE
   PUTFORM MAINMENU
ENDWHILE
BYE
