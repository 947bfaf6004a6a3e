[Sample Roles]
"Role" "A.PID"
"Role" 5 "Blank"
[Other]
"Role" "B.PID" "Blank" ""
