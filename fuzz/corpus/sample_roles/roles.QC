[Sample Roles]
"Role" "QC0001.PID" "Check standard" ""
"Role" "QC0003.PID" "Blank" ""
"Role" "QC0005.PID" "Duplicate" "QC0004.PID"
"Role" "A\r\n\"B.PID" "spike" "x"
