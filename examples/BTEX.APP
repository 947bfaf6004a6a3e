[Assay Notes]
"Notes" ""
[Assay Info]
"AssayName" "BTEX.APP"
"AssayID" 28
"WizardWindow" 1
"RefLibWindow" 20
[Integration Method - ECD A]
"FilterLevel" 0
"Integration" "Manual"
"MinArea" 1
"MinHeight" 1
"SlopeUp" 0.05
"SlopeDown" 0.05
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
"Integration" "Manual"
"MinArea" 1
"MinHeight" 1
"SlopeUp" 0.05
"SlopeDown" 0.05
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
"AnalysisTime" 420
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
[Method C]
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
[Library - ECD A]
"ColumnName" "A: OV-1"
"CompoundCount" 2
"TCE" 1 10 122 1 0 100 3 "Linear" "Closest" 4 0 0 523.8166 10 2618.8398 50 5238.4146 100
"PCE" 1 10 204 1 0 100 3 "Linear" "Closest" 4 0 0 654.9328 10 3272.573 50 6545.642 100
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
"ColumnName" "A: OV-1"
"CompoundCount" 5
"Benzene" 1 5 96 1 0 100 3 "Linear" "Closest" 4 0 0 304.5099 10 1521.1958 50 3041.9758 100
"Toluene" 1 50 158 1 0 100 3 "Linear" "Closest" 4 0 0 343.43015 10 1713.8481 50 3428.229 100
"Ethylbenzene" 1 50 236 1 0 100 3 "Linear" "Closest" 4 0 0 410.42633 10 2049.3694 50 4096.6167 100
"m/p-Xylene" 1 50 262 1 0 100 3 "Linear" "Closest" 4 0 0 394.28528 10 1969.8328 50 3938.957 100
"o-Xylene" 1 50 298 1 0 100 3 "Linear" "Closest" 4 0 0 413.83368 10 2069.0437 50 4136.257 100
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