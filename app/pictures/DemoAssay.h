#pragma once
// A small realistic assay for pictures, tests and benchmarks: a ten-minute
// PID sample with seven peaks (synthetic signal, integrated by the program's
// own integrator) and a PID A library of the five named compounds,
// calibrated on their peaks, plus two reference compounds.

class CChromatogram;
class CGravikDoc;

namespace DemoAssay {

// Replaces chromatogram by the demo PID sample and integrates it.
void FillSample(CChromatogram& sample);
// Gives document the demo assay (name "BTEX.APP", sample "BTEX-RUN1.PID")
// with the current selection PID A; the modified flag is cleared.
void Fill(CGravikDoc& document);
// Fills the current library with count compounds named "Compound 1"... at
// retention times 10 s apart, each with a two-point curve.
void FillLargeLibrary(CGravikDoc& document, int count);

} // namespace DemoAssay
