// CGravikDoc: the assay record and assay files.

#include "document/GravikDoc.h"

#include "quelio/ArchiveFile.h"
#include "quelio/FileOps.h"
#include "quelio/QuelArchive.h"
#include "services/UiServices.h"

namespace {

// path with the extension of its file name replaced by ".APP".
CString AssayFilePath(const CString& path)
{
    size_t separator = path.find_last_of("\\/");
    size_t dot = path.rfind('.');
    CString base = path;
    if (dot != CString::npos && (separator == CString::npos || dot > separator))
        base = CString(path.substr(0, dot));
    return base + ".APP";
}

} // namespace

void CGravikDoc::ArchiveOut(CQuelArchive& ar)
{
    m_assay.ArchiveOut(ar);
}

int CGravikDoc::ArchiveIn(CQuelArchive& ar)
{
    m_assay.ArchiveIn(ar, &CGravikDoc::ShowDuplicate);
    return 1;
}

int CGravikDoc::SaveAssay(const CString& path)
{
    CString target = AssayFilePath(path);
    CArchiveFile file;
    bool stored = file.Open(target.c_str(), CArchiveFile::modeCreate | CArchiveFile::modeWrite);
    if (stored) {
        CString previousName = m_assay.GetAssayName();
        int wasModified = m_assay.IsModified();
        m_assay.SetAssayName(target);
        m_assay.ArchiveOut(file);
        // The file is replaced only now; when that fails the old one is kept.
        stored = file.Close();
        if (!stored) {
            m_assay.SetAssayName(previousName);
            m_assay.SetModified(wasModified);
        }
    }
    if (!stored) {
        UiServices().Show("Could not save Assay file!", CString(), IUiServices::Exclamation);
        if (m_page)
            m_page->SetPagePath(CString());
        return 0;
    }
    return 1;
}

int CGravikDoc::OpenAssay(const CString& path)
{
    BusyScope busy;
    CArchiveFile file;
    // Only a regular file that holds an assay block is read: anything else
    // (a directory, an empty or foreign file) would give a default assay.
    const bool opened = file.Open(path.c_str(), CArchiveFile::modeRead) != 0;
    if (!opened || !CAssay::HoldsAssayBlock(file)) {
        UiServices().ShowDetail(QuelFormat("Could not open file \"%s\"!", path.c_str()),
            opened ? CString("no assay block found in it") : CString(QuelFileErrorText(file.GetError())), CString(),
            IUiServices::Exclamation);
        return 0;
    }
    m_assay.SetAssayName(path);
    m_assay.SetAssayID(0);
    ArchiveIn(file);
    file.Close();
    // Values that are not numbers were refused while reading: say which.
    const CString refused = MethodValues(m_assay, true);
    if (!refused.empty())
        UiServices().ShowDetail(QuelFormat("Some values in \"%s\" are not numbers and were not used!", path.c_str()),
            refused, CString(), IUiServices::Exclamation);
    return 1;
}

CString CGravikDoc::MethodValues(const CAssay& assay, bool refusedWhileReading)
{
    static const char* const kDetectorWords[] = { "ECD", "PID" };
    CString text;
    auto add = [&text](const CString& where, const CString& fields) {
        if (!fields.empty())
            text += (text.empty() ? "" : "; ") + where + ": " + fields;
    };
    for (int column = 0; column < CAssay::kColumns; ++column) {
        const CString letter(1, static_cast<char>('A' + column));
        const CMethod& method = assay.GetMethod(column);
        add("Method " + letter, refusedWhileReading ? method.GetRefusedFields() : method.NonFiniteFields());
        for (int detector = 0; detector < CAssay::kDetectors; ++detector) {
            const CIntMethod& intMethod = assay.GetIntMethod(detector, column);
            add(QuelFormat("Integration Method - %s %s", kDetectorWords[detector], letter.c_str()),
                refusedWhileReading ? intMethod.GetRefusedFields() : intMethod.NonFiniteFields());
        }
    }
    return text;
}
