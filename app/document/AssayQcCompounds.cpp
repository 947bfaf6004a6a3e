/*
 * Flattens the libraries of an assay into one list, ECD before PID and columns A to C within each,
 * laying the typed limits over the values each compound brings along.
 */
#include "document/AssayQcCompounds.h"

#include "document/Assay.h"

std::vector<CQcCompound> QcCompoundsOf(const CAssay& assay)
{
    std::vector<CQcCompound> list;
    const CQcLimits& limits = assay.GetQcLimits();
    for (int detector = 0; detector < CAssay::kDetectors; ++detector) {
        for (int column = 0; column < CAssay::kColumns; ++column) {
            for (const CLibraryCompound& compound : assay.GetLibrary(detector, column)) {
                CQcCompound c;
                c.detector = detector;
                c.column = column;
                c.name = compound.GetName();
                // Points at the library entry itself, which works because the loop variable is a
                // reference.
                c.curve = &compound;
                c.nominal = compound.GetCalConcentration();
                if (const CQcCompoundLimits* entry = limits.Find(detector, column, c.name)) {
                    // A nominal of 0 or less counts as not typed and leaves the calibration
                    // concentration.
                    if (entry->nominal > 0)
                        c.nominal = entry->nominal;
                    c.mdl = entry->mdl;
                    c.reportingLimit = limits.ReportingLimit(*entry);
                }
                list.push_back(c);
            }
        }
    }
    return list;
}
