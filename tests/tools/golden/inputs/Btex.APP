[Assay Notes]
"Notes" ""
[Assay Info]
"AssayName" "/tmp/orvane-test-1WdmGN/Btex.APP"
"AssayID" 4
"WizardWindow" 1
"RefLibWindow" 20
[Integration Method - ECD A]
"FilterLevel" 0
"Integration" "Automatic"
"MinArea" 0
"MinHeight" 0
"SlopeUp" 0.1
"SlopeDown" 0.1
"MinHeightAuto" 0
"SlopeUpAuto" 0.1
"SlopeDownAuto" 0.1
"IntegrationDelay" 0
[Integration Method - ECD B]
"FilterLevel" 0
"Integration" "Automatic"
"MinArea" 0
"MinHeight" 0
"SlopeUp" 0.1
"SlopeDown" 0.1
"MinHeightAuto" 0
"SlopeUpAuto" 0.1
"SlopeDownAuto" 0.1
"IntegrationDelay" 0
[Integration Method - ECD C]
"FilterLevel" 0
"Integration" "Automatic"
"MinArea" 0
"MinHeight" 0
"SlopeUp" 0.1
"SlopeDown" 0.1
"MinHeightAuto" 0
"SlopeUpAuto" 0.1
"SlopeDownAuto" 0.1
"IntegrationDelay" 0
[Integration Method - PID A]
"FilterLevel" 0
"Integration" "Automatic"
"MinArea" 0
"MinHeight" 0
"SlopeUp" 0.1
"SlopeDown" 0.1
"MinHeightAuto" 0
"SlopeUpAuto" 0.1
"SlopeDownAuto" 0.1
"IntegrationDelay" 0
[Integration Method - PID B]
"FilterLevel" 0
"Integration" "Automatic"
"MinArea" 0
"MinHeight" 0
"SlopeUp" 0.1
"SlopeDown" 0.1
"MinHeightAuto" 0
"SlopeUpAuto" 0.1
"SlopeDownAuto" 0.1
"IntegrationDelay" 0
[Integration Method - PID C]
"FilterLevel" 0
"Integration" "Automatic"
"MinArea" 0
"MinHeight" 0
"SlopeUp" 0.1
"SlopeDown" 0.1
"MinHeightAuto" 0
"SlopeUpAuto" 0.1
"SlopeDownAuto" 0.1
"IntegrationDelay" 0
[Method A]
"AnalysisTime" 90
"InjectTime" 1
"BackFlushTime" 20
"PumpTime" 10
"Pressure" 10
"OvenSetTemp" 50
"ECDOvenSetTemp" 50
"Gain" 4
"InjectMethod" "Loop"
"InjectVolume" 10
"SampleGrpRate" 4
"SampleRate" 60
"DilutionFactor" 1
"BackFlush" "P"
"ECDState" 2
"PIDState" 2
[Method B]
"AnalysisTime" 90
"InjectTime" 1
"BackFlushTime" 20
"PumpTime" 10
"Pressure" 10
"OvenSetTemp" 50
"ECDOvenSetTemp" 50
"Gain" 4
"InjectMethod" "Loop"
"InjectVolume" 10
"SampleGrpRate" 4
"SampleRate" 60
"DilutionFactor" 1
"BackFlush" "P"
"ECDState" 2
"PIDState" 2
[Method C]
"AnalysisTime" 90
"InjectTime" 1
"BackFlushTime" 20
"PumpTime" 10
"Pressure" 10
"OvenSetTemp" 50
"ECDOvenSetTemp" 50
"Gain" 4
"InjectMethod" "Loop"
"InjectVolume" 10
"SampleGrpRate" 4
"SampleRate" 60
"DilutionFactor" 1
"BackFlush" "P"
"ECDState" 2
"PIDState" 2
[Library - ECD A]
"ColumnName" ""
"CompoundCount" 1
"Lindane" 1 1 30 1 0 2 6 "Linear" "Closest" 2 0 0 200 2
[RefLibrary - ECD A]
"CompoundCount" 0
[Library - ECD B]
"ColumnName" ""
"CompoundCount" 0
[RefLibrary - ECD B]
"CompoundCount" 0
[Library - ECD C]
"ColumnName" ""
"CompoundCount" 0
[RefLibrary - ECD C]
"CompoundCount" 0
[Library - PID A]
"ColumnName" ""
"CompoundCount" 3
"Benzene" 1 25 20 1 0 10 6 "Linear" "Closest" 2 0 0 250 10
"Toluene" 1 5 40 1 0 10 6 "Linear" "Closest" 2 0 0 500 10
"Xylene" 1 100 65 1 0 20 6 "Linear" "Closest" 2 0 0 300 20
[RefLibrary - PID A]
"CompoundCount" 0
[Library - PID B]
"ColumnName" ""
"CompoundCount" 0
[RefLibrary - PID B]
"CompoundCount" 0
[Library - PID C]
"ColumnName" ""
"CompoundCount" 0
[RefLibrary - PID C]
"CompoundCount" 0
[Sample Chromatograms (Embedded)]
Gravik  V 1.0 [Assay]
"AssayName" ""
"AssayID" 0
[Results]
"KFactor" 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
"Channel" 1
"Date" 1996 1 1
"Time" 12 0 0
"ResultNumber" 0
"ColumnDet" 0 0
"Temperatures" 50 50 50
"FilterLevel" 0
"TAG" ""
"SlopeUp" 1
"SlopeDown" 1
"MinHeight" 1
"Instrument" ""
[Method]
"AnalysisTime" 60
"InjectTime" 1
"BackFlushTime" 20
"PumpTime" 10
"Pressure" 10
"OvenSetTemp" 50
"ECDOvenSetTemp" 50
"Gain" 4
"InjectMethod" "Loop"
"InjectVolume" 10
"SampleGrpRate" 4
"SampleRate" 60
"DilutionFactor" 1
"BackFlush" "P"
"ECDState" 2
"PIDState" 2
[Integration Method]
"FilterLevel" 0
"Integration" "Automatic"
"MinArea" 0
"MinHeight" 1
"SlopeUp" 1
"SlopeDown" 1
"MinHeightAuto" 0
"SlopeUpAuto" 0.1
"SlopeDownAuto" 0.1
"IntegrationDelay" 0
[PeakListing]
"PeakCount" 0
[RawData]
"ViewWindow" 0 1000 1000 0
"DataSize" 0 1
Gravik  V 1.0 [Assay]
"AssayName" ""
"AssayID" 0
[Results]
"KFactor" 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
"Channel" 1
"Date" 1996 1 1
"Time" 12 0 0
"ResultNumber" 0
"ColumnDet" 0 0
"Temperatures" 50 50 50
"FilterLevel" 0
"TAG" ""
"SlopeUp" 1
"SlopeDown" 1
"MinHeight" 1
"Instrument" ""
[Method]
"AnalysisTime" 60
"InjectTime" 1
"BackFlushTime" 20
"PumpTime" 10
"Pressure" 10
"OvenSetTemp" 50
"ECDOvenSetTemp" 50
"Gain" 4
"InjectMethod" "Loop"
"InjectVolume" 10
"SampleGrpRate" 4
"SampleRate" 60
"DilutionFactor" 1
"BackFlush" "P"
"ECDState" 2
"PIDState" 2
[Integration Method]
"FilterLevel" 0
"Integration" "Automatic"
"MinArea" 0
"MinHeight" 1
"SlopeUp" 1
"SlopeDown" 1
"MinHeightAuto" 0
"SlopeUpAuto" 0.1
"SlopeDownAuto" 0.1
"IntegrationDelay" 0
[PeakListing]
"PeakCount" 0
[RawData]
"ViewWindow" 0 1000 1000 0
"DataSize" 0 1
