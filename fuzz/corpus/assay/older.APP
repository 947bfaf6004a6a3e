[Assay Info]
"AssayName" "C:\\DATA\\OLD.APP"
"AssayID" 7
[Library - ECD A]
"ColumnName" "A"
"CompoundCount" 2
"Lindane" 1 50 300 1 0 100 3 "Linear" "Closest" 2 0 0 100 11
"Lindane" 1 50 310 1 0 100 3 "Linear" "Closest" 2 0 0 100 11
[Sample Chromatograms]
"ECDSample" "C:\\DATA\\S1.ECD"
"PIDSample" ""
