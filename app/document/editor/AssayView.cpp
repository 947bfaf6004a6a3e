/*
 * Lets the user edit the compounds of an assay library one at a time, for a chosen column and
 * detector, next to the sample's graph. The document holds the data: m_compound is a working copy
 * that StoreCompound() writes back, and m_sample points at the document's sample. A change of list
 * or tree entry stores the old compound first and is undone if a concentration is refused. After
 * that ApplyListSelection(), RefreshLibraryTree() and ShowCompound() load the new state, each
 * building on the one before. Flags such as m_changingTree keep changes made by the code from
 * being taken for the user's.
 */
#include "document/editor/AssayView.h"

#include "dialogs/EditorFields.h"
#include "dialogs/IntMethodDlg.h"
#include "document/GravikDoc.h"
#include "document/editor/AddCompoundDlg.h"
#include "document/editor/AssayCommands.h"
#include "document/editor/AssayPropertySheet.h"
#include "document/editor/MethodDlg.h"
#include "document/editor/TransferPopup.h"
#include "document/editor/UpdateCompoundDlg.h"
#include "graph/GraphMessageEvent.h"
#include "graph/GraphWindow.h"
#include "help/HelpTopicCommand.h"
#include "integrator/Integrate.h"
#include "print/PrinterDC.h"
#include "qc/CalibrationStats.h"
#include "services/UiServices.h"
#include "shell/CommandMenus.h"
#include "shell/ShellCommands.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace EditorFields;

namespace {

// These texts are also parsed: ApplyListSelection() takes the column from the first letter and the
// detector from "PID". The PID entries must stay in front, because FillList() cuts the list after
// kPidEntries when there is no ECD support.
const char* const kListTexts[] = { "A - PID", "B - PID", "C - PID", "A - ECD", "B - ECD", "C - ECD" };
constexpr int kPidEntries = 3;

// The limits in both messages repeat kMinConcentration and kMaxConcentration and have to be
// changed together with them.
const char* const kAlarmMessage = "Alarm concentration must be between 0.01 PPM and 10000 PPM!";
const char* const kCalMessage = "Calibration concentration must be between 0.01 PPM and 10000 PPM!";

constexpr float kMinConcentration = 0.01f; // ppm, alarm and calibration
constexpr float kMaxConcentration = 10000.0f;
constexpr float kMaxWindow = 1000.0f; // percent
constexpr float kPeakSelectWindow = 10.0f; // percent around a double-clicked time
constexpr int kTitleWatchMs = 500;

// Both bounds belong to the range. NaN fails the comparisons, which is how a text that
// ReadControls() could not read gets refused.
bool InRange(float value)
{
    return value >= kMinConcentration && value <= kMaxConcentration;
}

// The file name after the last separator, "\" or "/".
CString FileTitle(const CString& path)
{
    // A path without a separator comes back whole, and one that ends in a separator gives an empty
    // name. "runs/day1\s1.dat" gives "s1.dat".
    const size_t separator = path.find_last_of("\\/");
    return separator == CString::npos ? path : CString(path.substr(separator + 1));
}

// The caller's fallback decides what happens to unreadable text: NaN makes a later range check
// fail, a stored value keeps the old setting.
float NumberOf(const QLineEdit* edit, float fallback)
{
    return static_cast<float>(NumberOr(edit, fallback));
}

QLineEdit* NumberEdit(const char* objectName)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setMaximumWidth(70);
    return edit;
}

} // namespace

// The controls are built before a document is known. Create() supplies the document and
// OnInitialUpdate() fills the page from it.
CAssayView::CAssayView(QWidget* parent)
    : CQuelFormView(kTemplateId, parent)
{
    SetPageKind(PageKindAssay);
    SetPageTitle("Assay");
    SetPageFilter(kPages[0].filter);
    SetDesignSize(QSize(920, 660));
    BuildControls();
}

CAssayView::~CAssayView()
{
    // Since OnInitialUpdate() the document has held a pointer to m_wizardDlgs, a member of this
    // view. It must be withdrawn before that member is destroyed, which also means the document
    // has to outlive the view.
    if (m_doc)
        m_doc->UseWizardDialogs(nullptr);
}

// Builds the widgets first, then the tab order and the connections, and ends with the compound
// controls disabled because no compound is shown yet. The parents and layouts own the widgets, so
// the view has nothing to delete.
void CAssayView::BuildControls()
{
    auto* top = new QHBoxLayout;
    auto* listLabel = new QLabel(QStringLiteral("Column/Detector:"));
    m_list = new QComboBox;
    m_list->setObjectName(QStringLiteral("columnDetector"));
    listLabel->setBuddy(m_list);
    m_send = new QPushButton(QStringLiteral("Send to Peregrix"));
    m_send->setObjectName(QStringLiteral("send"));
    top->addWidget(listLabel);
    top->addWidget(m_list);
    top->addStretch(1);
    top->addWidget(m_send);

    // Method summary.
    m_methodGroup = new QGroupBox(QStringLiteral("Method"));
    // Two rows of label and value pairs, "Config..." at the end.
    auto* methodGrid = new QGridLayout(m_methodGroup);
    // Counts the label and value pairs placed so far, three to a row and two grid columns to a
    // pair. "Pressure:" is pair 4, so it lands in row 1, columns 2 and 3. The order of the calls
    // below is therefore the order on screen.
    int pair = 0;
    auto summary = [methodGrid, &pair](const char* label, const char* objectName) {
        auto* value = new QLabel;
        value->setObjectName(QString::fromLatin1(objectName));
        methodGrid->addWidget(new QLabel(QString::fromLatin1(label)), pair / 3, (pair % 3) * 2);
        methodGrid->addWidget(value, pair / 3, (pair % 3) * 2 + 1);
        ++pair;
        return value;
    };
    m_injectionType = summary("Injection Type:", "injectionType");
    m_injectVolume = summary("Inject Volume:", "injectVolume");
    m_analysisTime = summary("Analysis Time:", "analysisTime");
    m_ovenTemp = summary("Oven Temp:", "ovenTemp");
    m_pressure = summary("Pressure:", "pressure");
    m_config = new QPushButton(QStringLiteral("Config..."));
    m_config->setObjectName(QStringLiteral("config"));
    // Five pairs leave the last columns of row 1 free for the button. A sixth pair would put its
    // value into this same cell.
    methodGrid->addWidget(m_config, 1, 5, Qt::AlignRight);
    methodGrid->setColumnStretch(1, 1);
    methodGrid->setColumnStretch(3, 1);
    methodGrid->setColumnStretch(5, 1);

    // Library tree.
    m_libraryGroup = new QGroupBox(QStringLiteral("Library: A - PID"));
    m_libraryGroup->setObjectName(QStringLiteral("libraryGroup"));
    auto* libraryLayout = new QVBoxLayout(m_libraryGroup);
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("library"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setMinimumWidth(140);
    m_libraryGroup->setMaximumWidth(260);
    libraryLayout->addWidget(m_tree, 1);
    auto* libraryButtons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("Add..."));
    m_add->setObjectName(QStringLiteral("add"));
    m_delete = new QPushButton(QStringLiteral("Delete..."));
    m_delete->setObjectName(QStringLiteral("delete"));
    m_update = new QPushButton(QStringLiteral("Update..."));
    m_update->setObjectName(QStringLiteral("update"));
    libraryButtons->addWidget(m_add);
    libraryButtons->addWidget(m_delete);
    libraryButtons->addWidget(m_update);
    libraryLayout->addLayout(libraryButtons);

    // Compound fields and calibration table.
    m_compoundGroup = new QGroupBox;
    m_compoundGroup->setObjectName(QStringLiteral("compoundGroup"));
    auto* fields = new QGridLayout;
    m_calCompound = new QCheckBox(QStringLiteral("Cal Compound"));
    m_calCompound->setObjectName(QStringLiteral("calCompound"));
    m_calAveraging = new QCheckBox(QStringLiteral("Cal Averaging"));
    m_calAveraging->setObjectName(QStringLiteral("calAveraging"));
    m_runs = NumberEdit("runs");
    m_calConc = NumberEdit("calConc");
    m_alarm = NumberEdit("alarm");
    m_window = NumberEdit("window");
    m_retentionTime = NumberEdit("retentionTime");
    // The time cannot be typed, but OnMarkerReleased() writes it here and ReadControls() reads it
    // back. What this field shows is what gets stored.
    m_retentionTime->setReadOnly(true);
    m_closest = new QRadioButton(QStringLiteral("Closest retention time"));
    m_closest->setObjectName(QStringLiteral("closest"));
    m_largest = new QRadioButton(QStringLiteral("Largest peak in window"));
    m_largest->setObjectName(QStringLiteral("largest"));
    auto* calibrateOn = new QButtonGroup(this);
    calibrateOn->addButton(m_closest, kCalibrateClosest);
    calibrateOn->addButton(m_largest, kCalibrateLargest);
    m_curveFit = new QComboBox;
    m_curveFit->setObjectName(QStringLiteral("curveFit"));
    // The order counts: ShowFieldValues() and OnCurveFitChanged() take index 1 as quadratic. The
    // wording counts too, since ReadControls() compares the text with "Quadratic".
    m_curveFit->addItems({ QStringLiteral("Linear"), QStringLiteral("Quadratic") });
    auto labelled = [fields](int row, const char* label, QWidget* field, const char* unit) {
        auto* caption = new QLabel(QString::fromLatin1(label));
        caption->setBuddy(field);
        fields->addWidget(caption, row, 0);
        fields->addWidget(field, row, 1);
        if (unit)
            fields->addWidget(new QLabel(QString::fromLatin1(unit)), row, 2);
    };
    fields->addWidget(m_calCompound, 0, 0, 1, 3);
    fields->addWidget(m_calAveraging, 1, 0);
    fields->addWidget(m_runs, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("runs")), 1, 2);
    labelled(2, "Cal Conc:", m_calConc, "ppm");
    labelled(3, "Alarm:", m_alarm, "ppm");
    labelled(4, "Window:", m_window, "%");
    fields->addWidget(new QLabel(QStringLiteral("Calibrate on:")), 5, 0, 1, 3);
    fields->addWidget(m_closest, 6, 0, 1, 3);
    fields->addWidget(m_largest, 7, 0, 1, 3);
    labelled(8, "Retention Time:", m_retentionTime, "sec");
    labelled(9, "Curve Fit:", m_curveFit, nullptr);
    fields->setRowStretch(10, 1);

    m_calTable = new QTableWidget(0, 2);
    m_calTable->setObjectName(QStringLiteral("calibration"));
    m_calTable->setHorizontalHeaderLabels({ QStringLiteral("Area(mVs)"), QStringLiteral("Conc(PPM)") });
    m_calTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_calTable->verticalHeader()->setVisible(false);
    m_calTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_calTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Cells are not edited in place. Points change through OnStore() and OnErase(), which alter
    // m_compound and then rebuild the table from it.
    m_calTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_calTable->setMinimumWidth(170);
    auto* calibration = new QVBoxLayout;
    calibration->addWidget(m_calTable, 1);
    m_calStats = new QLabel;
    m_calStats->setObjectName(QStringLiteral("calibrationStatistics"));
    m_calStats->setWordWrap(true);
    calibration->addWidget(m_calStats);
    auto* calButtons = new QHBoxLayout;
    m_storePoint = new QPushButton(QStringLiteral("Store..."));
    m_storePoint->setObjectName(QStringLiteral("store"));
    m_erase = new QPushButton(QStringLiteral("Erase..."));
    m_erase->setObjectName(QStringLiteral("erase"));
    calButtons->addWidget(m_storePoint);
    calButtons->addWidget(m_erase);
    calibration->addLayout(calButtons);
    auto* compoundLayout = new QHBoxLayout(m_compoundGroup);
    compoundLayout->addLayout(fields);
    compoundLayout->addLayout(calibration, 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(m_libraryGroup);
    middle->addWidget(m_compoundGroup, 1);

    m_graph = new GraphWindow(this);
    m_graph->setObjectName(QString::fromLatin1(kGraphName));
    m_graph->SetOwner(this);
    m_graph->SetTitle("Sample");
    m_graph->setMinimumHeight(220);

    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addWidget(m_methodGroup);
    page->addLayout(middle);
    page->addWidget(m_graph, 1);

    // Keyboard order: selection, library, compound fields, table, method, send.
    QWidget* order[] = { m_list, m_tree, m_add, m_delete, m_update, m_calCompound, m_calAveraging, m_runs, m_calConc,
        m_alarm, m_window, m_closest, m_largest, m_retentionTime, m_curveFit, m_calTable, m_storePoint, m_erase,
        m_config, m_send };
    // Links neighbours pair by pair. Qt needs both widgets of a pair in the same window, so this
    // has to come after the page layout has taken them in.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // currentIndexChanged and currentItemChanged also fire when the code moves the selection, so
    // their handlers need guard flags. textEdited, clicked and activated stay quiet on setText(),
    // setChecked() and setCurrentIndex(), so filling the fields does not mark the assay as
    // modified.
    connect(m_list, &QComboBox::currentIndexChanged, this, &CAssayView::OnListChanged);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnTreeChanged(current); });
    connect(m_window, &QLineEdit::textEdited, this, &CAssayView::OnWindowEdited);
    connect(m_curveFit, &QComboBox::currentIndexChanged, this, &CAssayView::OnCurveFitChanged);
    // A typed change marks the assay modified at once, so that closing the
    // program asks to save it even before the compound is stored.
    for (QLineEdit* edit : { m_runs, m_calConc, m_alarm, m_window })
        connect(edit, &QLineEdit::textEdited, this, &CAssayView::MarkEdited);
    for (QAbstractButton* button :
        std::initializer_list<QAbstractButton*> { m_calCompound, m_calAveraging, m_closest, m_largest })
        connect(button, &QAbstractButton::clicked, this, &CAssayView::MarkEdited);
    connect(m_curveFit, &QComboBox::activated, this, &CAssayView::MarkEdited);
    connect(m_send, &QPushButton::clicked, this, &CAssayView::OnSend);
    connect(m_config, &QPushButton::clicked, this, &CAssayView::OnConfig);
    connect(m_add, &QPushButton::clicked, this, &CAssayView::OnAdd);
    connect(m_delete, &QPushButton::clicked, this, &CAssayView::OnDelete);
    connect(m_update, &QPushButton::clicked, this, &CAssayView::OnUpdate);
    connect(m_storePoint, &QPushButton::clicked, this, &CAssayView::OnStore);
    connect(m_erase, &QPushButton::clicked, this, &CAssayView::OnErase);

    // The modified mark follows saves and other changes made outside the page.
    auto* titleWatch = new QTimer(this);
    // GetPageTitle() ends in " *" while the document is modified, so a save made elsewhere makes
    // the two texts differ and the title is renewed. The test for the active page stops a page in
    // the background from claiming the title.
    connect(titleWatch, &QTimer::timeout, this, [this] {
        if (m_doc && m_doc->GetActivePage() == this && m_doc->GetTitle() != GetPageTitle())
            AfterChange();
    });
    titleWatch->start(kTitleWatchMs);

    // The lambdas look up the hooks when they are called, so SetTransferLink() may come after
    // construction. Until then the status reads as 0 and an abort does nothing.
    m_popup = new CTransferPopup([this] { return m_sendStatus ? m_sendStatus() : 0; },
        [this] {
            if (m_sendAbort)
                m_sendAbort();
        },
        this);
    EnableCompoundControls(false);
}

// Fails with 0 for a null document or one of another class, before the base class creates
// anything. The other methods therefore test m_doc to see whether there is a page to work on.
int CAssayView::Create(QWidget* parent, const QRect& rect, int childId, IFrameDocument* document)
{
    m_doc = dynamic_cast<CGravikDoc*>(document);
    if (!m_doc)
        return 0;
    return CQuelFormView::Create(parent, rect, childId, document);
}

void CAssayView::OnInitialUpdate()
{
    AttachGraph(m_graph);
    if (!m_doc)
        return;
    // The dialogs get their parent before the document gets the dialogs, so a wizard started by
    // the document opens over the top-level window.
    m_wizardDlgs.SetParent(window());
    m_doc->UseWizardDialogs(&m_wizardDlgs);
    RefreshPage();
}

// Status and abort need no more than storing, because the popup reaches them through the members.
// The connection test is handed on from the member, as the parameter has been moved from by then.
// OnSend() asks the same test before it starts a transfer.
void CAssayView::SetTransferLink(
    std::function<int()> status, std::function<void()> abort, std::function<bool()> connected)
{
    m_sendStatus = std::move(status);
    m_sendAbort = std::move(abort);
    m_linkConnected = std::move(connected);
    m_popup->SetConnectionTest(m_linkConnected);
}

// Lists what makes no sense without a compound. The tree and "Add..." are left out on purpose: an
// empty library could otherwise not get its first entry.
std::vector<QWidget*> CAssayView::CompoundControls() const
{
    return { m_calTable, m_alarm, m_runs, m_calAveraging, m_calCompound, m_calConc, m_curveFit, m_window, m_storePoint,
        m_erase, m_closest, m_largest, m_update, m_delete };
}

// --- page state --------------------------------------------------------------

CString CAssayView::GetPagePath()
{
    // The path is fetched from the document at each call, so it follows when the assay gets
    // another name.
    if (m_doc)
        SetPagePath(m_doc->GetAssayName());
    return CQuelFormView::GetPagePath();
}

// Assay "a.asy" with sample "runs/s1.dat" gives "a.asy(s1.dat)", followed by " *" while there are
// changes to save. The title timer compares this text with the document's title, so the same state
// must give the same text.
CString CAssayView::GetPageTitle()
{
    if (!m_doc)
        return CQuelFormView::GetPageTitle();
    CString title = m_doc->GetAssayName() + "(" + FileTitle(m_doc->GetSampleFileName()) + ")";
    if (m_doc->IsModified())
        title += " *";
    return title;
}

// The title is renewed even when the result is 0, because StoreCompound() can write to the
// document although it refuses a concentration.
int CAssayView::CommitPage()
{
    const int stored = StoreCompound();
    AfterChange();
    return stored;
}

void CAssayView::RefreshPage()
{
    if (!m_doc)
        return;
    // The selection is kept by its text, since FillList() rebuilds the entries and their number
    // can change. If "B - ECD" was chosen and ECD support is gone, the text is not found and the
    // first entry is taken. The same happens on the first call, when the list is still empty.
    const QString previous = m_list->currentText();
    FillList();
    int index = m_list->findText(previous);
    if (index < 0)
        index = 0;
    {
        // Signals are blocked and the selection is applied by hand below. It thus takes effect
        // exactly once, even if the index has not changed, and without StoreCompound() writing old
        // field texts over the document's new state.
        const QSignalBlocker block(m_list);
        m_list->setCurrentIndex(index);
    }
    ApplyListSelection(m_list->currentText());
}

void CAssayView::FillList()
{
    // Adding to an empty combo box makes the first entry current. Without the blocker
    // OnListChanged() would treat that as a choice by the user. Restoring the former entry is left
    // to the caller.
    const QSignalBlocker block(m_list);
    m_list->clear();
    const int count = m_doc && m_doc->GetECDSupport() ? static_cast<int>(std::size(kListTexts)) : kPidEntries;
    for (int i = 0; i < count; ++i)
        m_list->addItem(QString::fromLatin1(kListTexts[i]));
}

// Gives the selection that has been applied, not the combo box text, which is already ahead of it
// while OnListChanged() is storing the old compound.
QString CAssayView::ListText() const
{
    return m_listText;
}

void CAssayView::MarkEdited()
{
    // Once the document is modified there is nothing left to mark, so further keystrokes end here.
    // The typed value itself reaches the document through StoreCompound().
    if (!m_doc || m_compoundName.empty() || m_doc->IsModified())
        return;
    m_doc->SetModified(1);
    AfterChange();
}

void CAssayView::AfterChange()
{
    UpdateDocumentTitle();
}

// --- selection -----------------------------------------------------------------

void CAssayView::OnListChanged(int)
{
    if (m_changingList || !m_doc)
        return;
    // Storing comes before the switch, while the document still has the old column and detector
    // selected. If it fails, the combo box returns to m_listText, and m_changingList keeps that
    // step from starting this handler again.
    if (!StoreCompound()) {
        m_changingList = true;
        m_list->setCurrentIndex(m_list->findText(m_listText));
        m_changingList = false;
        FocusFailedField();
        return;
    }
    ApplyListSelection(m_list->currentText());
}

// Needs a document; the callers have checked that. "B - ECD" selects the ECD detector and column
// 1. Both settings must be made first, because the sample and the library below are fetched with
// GetDetector() and GetColumn().
void CAssayView::ApplyListSelection(const QString& text)
{
    m_listText = text;
    m_doc->SetDetector(text.contains(QStringLiteral("PID")) ? CGravikDoc::kDetectorPID : CGravikDoc::kDetectorECD);
    m_doc->SetColumn(text.startsWith(QLatin1Char('A')) ? 0 : text.startsWith(QLatin1Char('B')) ? 1 : 2);
    // The name shown so far is looked up again under the new selection, so the same compound stays
    // chosen where it exists. If it does not, RefreshLibraryTree() moves on to the first entry.
    const int index = m_doc->FindCompound(m_compoundName);
    m_compound = index >= 0 ? m_doc->GetCompound(index) : CLibraryCompound();
    m_method = m_doc->GetMethod();
    // The sample is chosen by detector alone, so "A - PID" and "C - PID" show the same one. The
    // pointer leads into the document and is renewed whenever a selection is applied.
    m_sample = &m_doc->GetSample(m_doc->GetDetector());
    m_graph->SetData(m_sample);
    RefreshLibraryTree();
    AfterChange();
    m_libraryGroup->setTitle(QStringLiteral("Library: ") + text);
}

void CAssayView::OnTreeChanged(QTreeWidgetItem* current)
{
    if (m_changingTree || !m_doc)
        return;
    // Storing may re-sort the tree, so the chosen name is taken first.
    const CString name = current ? ToCString(current->text(0)) : CString();
    if (!StoreCompound()) {
        // The highlight returns to the compound whose fields are still shown, so that the tree and
        // the fields agree.
        SelectTreeEntry(m_compoundName);
        FocusFailedField();
        return;
    }
    // Storing may have gone through RelabelTree(), which changes the item texts and puts the
    // highlight back on the old compound. The chosen entry is therefore looked up again by name
    // instead of through the item pointer.
    SelectTreeEntry(name);
    ShowCompound(name);
    AfterChange();
}

// Takes the first entry with exactly this name, upper and lower case included; an unknown name
// leaves the highlight where it is. The flag is a plain bool and is false on return, so a caller
// that needs it set must set it again.
void CAssayView::SelectTreeEntry(const CString& name)
{
    m_changingTree = true;
    const QList<QTreeWidgetItem*> found = m_tree->findItems(ToQString(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!found.isEmpty())
        m_tree->setCurrentItem(found.front());
    m_changingTree = false;
}

// Rewrites the texts of the existing items in library order instead of rebuilding the tree.
// StoreCompound() can call this from within the tree's own selection signal, where clearing would
// delete items the tree is still reporting on. If the counts differ, the items do not match the
// library and nothing is changed.
void CAssayView::RelabelTree()
{
    const std::vector<CLibraryCompound>& library = m_doc->GetLibrary(m_doc->GetDetector(), m_doc->GetColumn());
    if (static_cast<int>(library.size()) != m_tree->topLevelItemCount())
        return;
    m_changingTree = true;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        m_tree->topLevelItem(i)->setText(0, ToQString(library[static_cast<size_t>(i)].GetName()));
    m_changingTree = false;
    SelectTreeEntry(m_compoundName);
}

void CAssayView::RefreshLibraryTree()
{
    if (!m_doc)
        return;
    // The flag covers both the clearing and the new current item, so OnTreeChanged() does not try
    // to store in the middle of the rebuild. ShowCompound() is called directly afterwards for that
    // reason.
    m_changingTree = true;
    m_tree->clear();
    const std::vector<CLibraryCompound>& library = m_doc->GetLibrary(m_doc->GetDetector(), m_doc->GetColumn());
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<int>(library.size()));
    QTreeWidgetItem* selected = nullptr;
    for (const CLibraryCompound& compound : library) {
        auto* item = new QTreeWidgetItem(QStringList { ToQString(compound.GetName()) });
        if (!selected && compound.GetName() == m_compoundName)
            selected = item;
        items.append(item);
    }
    m_tree->addTopLevelItems(items);
    // When the former compound is gone, for example after a delete, the first entry takes its
    // place. An empty library leaves the selection null, and ShowCompound() then gets an empty
    // name and disables the fields.
    if (!selected && !items.isEmpty())
        selected = items.front();
    if (selected)
        m_tree->setCurrentItem(selected);
    m_changingTree = false;
    ShowCompound(selected ? ToCString(selected->text(0)) : CString());
    Redraw();
}

// --- showing -------------------------------------------------------------------

void CAssayView::ShowCompound(const CString& name)
{
    if (!m_doc)
        return;
    // The working copy is replaced by the document's version, so edits that have not been stored
    // are dropped; a caller that wants to keep them runs StoreCompound() first. ShowFields() must
    // precede ShowMarkers(), which reads time and window from the edit fields.
    m_compoundName = name;
    m_compound = name.empty() ? CLibraryCompound() : m_doc->GetCompound(name);
    m_compoundGroup->setTitle(ToQString(name));
    ShowFields();
    EnableCompoundControls(!name.empty());
    ShowMethodSummary();
    ShowCalibrationTable();
    ShowMarkers();
}

void CAssayView::EnableCompoundControls(bool enable)
{
    for (QWidget* control : CompoundControls())
        control->setEnabled(enable);
}

void CAssayView::ShowFields()
{
    CString name;
    Fields f {};
    m_compound.GetFields(name, f.alarmLevel, f.retentionTime, f.calCompound, f.averaging, f.averagingRuns,
        f.calConcentration, f.window, f.calibrateOn, f.fitType);
    ShowFieldValues(f);
}

// A calibrateOn value other than kCalibrateLargest shows as closest, and a fitType other than 1
// shows as linear. m_showingFields keeps the curve fit box from calling back into m_compound while
// it is being set.
void CAssayView::ShowFieldValues(const Fields& f)
{
    m_showingFields = true;
    m_calCompound->setChecked(f.calCompound != 0);
    m_calAveraging->setChecked(f.averaging != 0);
    m_runs->setText(QString::number(f.averagingRuns));
    m_calConc->setText(FormatNumber(f.calConcentration));
    m_alarm->setText(FormatNumber(f.alarmLevel));
    m_window->setText(FormatNumber(f.window));
    (f.calibrateOn == kCalibrateLargest ? m_largest : m_closest)->setChecked(true);
    m_retentionTime->setText(FormatNumber(f.retentionTime));
    m_curveFit->setCurrentIndex(f.fitType == 1 ? 1 : 0);
    m_showingFields = false;
}

CAssayView::Fields CAssayView::ReadControls() const
{
    // A text that is no number reads as NaN for the two checked levels (so the
    // check refuses it) and as the compound's value for the others.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Reading alters neither the controls nor m_compound. StoreCompound() and OnMarkerReleased()
    // decide what becomes of the result.
    Fields f {};
    f.alarmLevel = NumberOf(m_alarm, nan);
    f.calConcentration = NumberOf(m_calConc, nan);
    f.retentionTime = NumberOf(m_retentionTime, m_compound.GetRetentionTime());
    f.window = NumberOf(m_window, m_compound.GetWindowPercent());
    // The cast cuts off a fraction, so 3.7 becomes 3.
    f.averagingRuns = static_cast<int>(NumberOr(m_runs, m_compound.GetAveragingRuns()));
    f.calCompound = m_calCompound->isChecked() ? 1 : 0;
    f.averaging = m_calAveraging->isChecked() ? 1 : 0;
    f.calibrateOn = m_largest->isChecked() ? kCalibrateLargest : kCalibrateClosest;
    f.fitType = m_curveFit->currentText() == QStringLiteral("Quadratic") ? 1 : 0;
    return f;
}

void CAssayView::ShowMethodSummary()
{
    if (m_doc)
        m_method = m_doc->GetMethod();
    m_analysisTime->setText(ToQString(QuelFormat("%6.0f sec", static_cast<double>(m_method.GetAnalysisTime()))));
    m_ovenTemp->setText(ToQString(QuelFormat("%6.0f C", static_cast<double>(m_method.GetOvenSetTemp()))));
    m_pressure->setText(ToQString(QuelFormat("%6.1f psi", static_cast<double>(m_method.GetPressure()))));
    // One label serves two quantities: the volume in ul for a syringe, and the injection time in
    // seconds for the other methods, which are shown as "Loop".
    if (m_method.GetInjectMethod() == kInjectSyringe) {
        m_injectionType->setText(QStringLiteral("Syringe"));
        m_injectVolume->setText(ToQString(QuelFormat("%6.0f ul", static_cast<double>(m_method.GetInjectVolume()))));
    } else {
        m_injectionType->setText(QStringLiteral("Loop"));
        m_injectVolume->setText(ToQString(QuelFormat("%6.1f sec", static_cast<double>(m_method.GetInjectTime()))));
    }
}

void CAssayView::ShowCalibrationTable()
{
    // The fit is brought up to date before its points are read. Table row i is fit point i, and
    // OnErase() relies on that. The statistics come last because they attach tips and colours to
    // the cells made here.
    m_compound.RecalcFit();
    m_calTable->clearContents();
    const int count = m_compound.GetFitCount();
    m_calTable->setRowCount(count);
    for (int i = 0; i < count; ++i) {
        float area = 0;
        float conc = 0;
        m_compound.GetFitPoint(i, &area, &conc);
        m_calTable->setItem(i, 0, new QTableWidgetItem(ToQString(FormatResultCell(area))));
        m_calTable->setItem(i, 1, new QTableWidgetItem(ToQString(FormatResultCell(conc))));
    }
    ShowCalibrationStatistics();
}

void CAssayView::ShowCalibrationStatistics()
{
    const CQcLimits limits = m_doc ? m_doc->GetAssay().GetQcLimits() : CQcLimits();
    const CCalibrationStats stats = EvaluateCalibration(m_compound, limits);
    // Each level (every point but the origin) gets its back-calculation as a
    // tip; a level outside the limit is shown red.
    size_t level = 0;
    for (int row = 0; row < m_calTable->rowCount() && level < stats.points.size(); ++row) {
        float area = 0;
        float conc = 0;
        m_compound.GetFitPoint(row, &area, &conc);
        // A row without positive area and concentration takes no entry from stats.points, so level
        // lags behind row: with the origin in row 0, row 1 gets points[0]. The negated comparisons
        // also skip NaN.
        if (!(area > 0) || !(conc > 0))
            continue;
        const CCalibrationPoint& p = stats.points[level++];
        const QString tip = QStringLiteral("Back-calculated %1 ppm, residual %2 ppm, error %3 %")
                                .arg(p.backCalculated, 0, 'g', 4)
                                .arg(p.residual, 0, 'g', 3)
                                .arg(p.errorPercent, 0, 'f', 2);
        for (int column = 0; column < m_calTable->columnCount(); ++column) {
            QTableWidgetItem* item = m_calTable->item(row, column);
            item->setToolTip(tip);
            // The empty brush matters because OnCurveFitChanged() comes here with the same cells:
            // a level that is back within its limit has to lose its red.
            item->setBackground(p.outside ? QBrush(QColor(255, 190, 190)) : QBrush());
        }
    }
    // One level is not enough for the summary line, so it is cleared. The tips and colours set
    // above remain.
    if (stats.points.size() < 2) {
        m_calStats->clear();
        return;
    }
    const char* verdict = stats.verdict == QcVerdict::Fail ? "outside limits" : "within limits";
    m_calStats->setText(QStringLiteral("r\u00B2 %1  r %2\nRF %3, %RSD %4 %: %5")
                            .arg(stats.r2Defined ? QString::number(stats.r2, 'f', 4) : QStringLiteral("-"))
                            .arg(stats.r2Defined ? QString::number(stats.r, 'f', 4) : QStringLiteral("-"))
                            .arg(stats.rfMean, 0, 'g', 4)
                            .arg(stats.rfRsd, 0, 'f', 2)
                            .arg(QString::fromLatin1(verdict)));
}

void CAssayView::ShowMarkers()
{
    // Without a full set of marker lines there is nothing to place. This same test guards
    // OnMarkerReleased() before it reads the lines.
    if (!m_sample || m_sample->GetLineCount() < CChromatogram::kMarkerLines)
        return;
    if (m_doc && m_doc->GetCompoundCount() > 0) {
        // The values come from the edit fields rather than from m_compound, so a dragged marker
        // counts before it is stored. A time of 200 with a window of 10 puts the lines at 180, 200
        // and 220.
        const float r = NumberOf(m_retentionTime, m_compound.GetRetentionTime());
        const float w = NumberOf(m_window, m_compound.GetWindowPercent());
        m_sample->SetLine(0, CLine(r * (1.0f - w * 0.01f), 0.0f, r - 1.0f));
        m_sample->SetLine(1, CLine(r, 0.0f, 100000.0f));
        m_sample->SetLine(2, CLine(r * (1.0f + w * 0.01f), r + 1.0f, 100000.0f));
    } else {
        // With no compounds in the library the lines move to a negative time.
        for (int i = 0; i < CChromatogram::kMarkerLines; ++i)
            m_sample->SetLine(i, CLine(-1.0f, -1.0f, -1.0f));
    }
    Redraw();
}

void CAssayView::Redraw()
{
    m_graph->update();
}

// m_failedField comes from the latest StoreCompound() and is null after a success. OnListChanged()
// and OnTreeChanged() call this again after resetting their selection, so that the field ends up
// with the focus.
void CAssayView::FocusFailedField()
{
    if (!m_failedField)
        return;
    m_failedField->setFocus(Qt::OtherFocusReason);
    m_failedField->selectAll();
}

// --- edits ------------------------------------------------------------------------

void CAssayView::OnWindowEdited(const QString& text)
{
    // Empty or unreadable text is left alone so that typing can go on. A readable number is
    // limited at once: 1500 turns into 1000. setText() does not emit textEdited, so the correction
    // does not come back here.
    if (text.isEmpty())
        return;
    double value = 0;
    if (!ParseNumber(text, value))
        return;
    if (value < 0)
        m_window->setText(QStringLiteral("0"));
    else if (value > kMaxWindow)
        m_window->setText(QStringLiteral("1000"));
}

void CAssayView::OnCurveFitChanged(int index)
{
    if (m_showingFields)
        return;
    // The choice goes into the working copy and reaches the document with the next
    // StoreCompound(). The guard above is needed because ShowFieldValues() sets the same box while
    // loading a compound.
    m_compound.SetFitType(index == 1 ? FitQuadratic : FitLinear);
    ShowCalibrationStatistics();
}

void CAssayView::OnMarkerReleased(int marker)
{
    // Without a compound the markers are hidden and mean nothing.
    if (!m_sample || m_compoundName.empty() || marker < 0 || marker >= CChromatogram::kMarkerLines
        || m_sample->GetLineCount() < CChromatogram::kMarkerLines)
        return;
    // The lines are left edge, retention time and right edge. With lines at 180, 200 and 220,
    // dragging the right one to 230 gives (230 - 200) / 200 * 100 = 15 percent, and ShowMarkers()
    // then moves the left one to 170. Dragging the middle one keeps the percentage, so both edges
    // move along with it.
    const float m0 = m_sample->GetLine(0).x1;
    const float m1 = m_sample->GetLine(1).x1;
    const float m2 = m_sample->GetLine(2).x1;
    Fields f = ReadControls();
    // A middle line at exactly 0 would make the divisions below fail, so 1 takes its place as the
    // time.
    const float r = m1 == 0.0f ? 1.0f : m1;
    f.retentionTime = r;
    if (marker == 0)
        f.window = (m1 - m0) / r * 100.0f;
    else if (marker == 2)
        f.window = (m2 - m1) / r * 100.0f;
    m_retentionTime->setText(FormatNumber(f.retentionTime));
    m_window->setText(FormatNumber(f.window));
    // The markers follow the new fields: the window is the same on both sides.
    ShowMarkers();
}

// Reads the fields, checks the two concentrations and writes the working copy to the document. A
// result of 0 tells callers to stay on this compound; it does not mean that nothing was stored.
// Without a document the result is 1, so that callers are not held up.
int CAssayView::StoreCompound()
{
    if (!m_doc)
        return 1;
    const Fields f = ReadControls();
    const bool alarmOk = InRange(f.alarmLevel);
    const bool calOk = InRange(f.calConcentration);
    if (!alarmOk)
        UiServices().Show(kAlarmMessage, CString(), IUiServices::Exclamation);
    if (!calOk)
        UiServices().Show(kCalMessage, CString(), IUiServices::Exclamation);
    // If both values are out of range, two messages appear and the calibration field gets the
    // focus. A pass resets the pointer to null, so a later FocusFailedField() does nothing.
    m_failedField = !calOk ? m_calConc : !alarmOk ? m_alarm : nullptr;
    FocusFailedField();
    // What was typed is kept whatever the check says; a text that is no number
    // keeps the compound's value.
    const float alarm = std::isnan(f.alarmLevel) ? m_compound.GetAlarmLevel() : f.alarmLevel;
    const float conc = std::isnan(f.calConcentration) ? m_compound.GetCalConcentration() : f.calConcentration;
    m_compound.SetFields(m_compoundName, alarm, f.retentionTime, f.calCompound, f.averaging, f.averagingRuns, conc,
        f.window, f.calibrateOn, f.fitType);
    // The position is looked up by name each time because the library's order can change. With no
    // name, or one that is not found, the document is left alone.
    const int index = m_compoundName.empty() ? -1 : m_doc->FindCompound(m_compoundName);
    if (index >= 0) {
        m_doc->UpdateCompound(index, m_compound);
        // A new retention time may have moved the entry: the tree keeps the
        // library's order.
        if (m_doc->FindCompound(m_compoundName) != index)
            RelabelTree();
    }
    return alarmOk && calOk ? 1 : 0;
}

// --- compound commands ------------------------------------------------------------

int CAssayView::FindCompoundPeak(const CLibraryCompound& compound) const
{
    // The result is a peak index counted from 0, or negative when nothing lies in the window. The
    // dialogs count from 1, so index 4 appears there as peak 5; hence the + 1 and - 1 around them.
    if (!m_sample)
        return -1;
    return m_sample->FindPeak(compound.GetRetentionTime(), compound.GetWindowPercent(),
        compound.GetCalibrateOn() == kCalibrateClosest ? 1 : 0, 0);
}

void CAssayView::RunAddDialog(std::vector<CLibraryCompound> candidates, int peakNumber)
{
    // The peak number is the dialog's, counted from 1. The user may change it there, so it is
    // looked up again after OK.
    CAddCompoundDlg dialog(std::move(candidates), peakNumber, this);
    if (dialog.exec() == QDialog::Accepted) {
        CLibraryCompound compound = dialog.GetCompound();
        const CPeak* peak = m_sample ? m_sample->PeakAt(dialog.GetPeakNumber() - 1) : nullptr;
        if (peak) {
            // Calibration is done on the local copy, so that the compound enters the library with
            // its peak data already in it.
            compound.Calibrate(*peak);
            // ShowCompound() makes the new name current, and RefreshLibraryTree() below then
            // selects that entry. If the document does not accept the compound, the former one
            // stays selected.
            if (m_doc->AddCompound(compound))
                ShowCompound(compound.GetName());
        } else {
            UiServices().Show("Warning, peak not found.", CString(), IUiServices::Exclamation);
        }
    }
    RefreshLibraryTree();
    AfterChange();
}

void CAssayView::OnAdd()
{
    if (!m_doc || !StoreCompound())
        return;
    std::vector<CLibraryCompound> candidates;
    const std::vector<CLibraryCompound>& refs = m_doc->GetRefLibrary(m_doc->GetDetector(), m_doc->GetColumn());
    for (const CLibraryCompound& ref : refs) {
        // Offers the reference compounds that the library does not have yet. StoreCompound() ran
        // first because RunAddDialog() ends by reloading the shown compound from the document.
        if (m_doc->FindCompound(ref.GetName()) < 0)
            candidates.push_back(ref);
    }
    RunAddDialog(std::move(candidates), 1);
}

void CAssayView::OnPeakSelection(float time)
{
    if (!m_doc || !m_sample)
        return;
    // The peak is searched before anything is stored, so a double-click on an empty stretch of the
    // graph leaves the compound untouched.
    const int peak = m_sample->FindPeak(time, kPeakSelectWindow, 1, 0);
    if (peak < 0) {
        UiServices().Show("Warning, No peak exists at selected retention time.", "ERROR", IUiServices::NoIcon);
        return;
    }
    if (!StoreCompound())
        return;
    const std::vector<CLibraryCompound>& library = m_doc->GetLibrary(m_doc->GetDetector(), m_doc->GetColumn());
    for (const CLibraryCompound& compound : library) {
        if (FindCompoundPeak(compound) == peak) {
            // The name is copied because OnUpdate() stores again, which may reorder the library
            // this reference points into. For the same reason the loop is left straight
            // afterwards.
            const CString name = compound.GetName();
            ShowCompound(name);
            SelectTreeEntry(name);
            // OnUpdate() works on m_compound and m_compoundName, so ShowCompound() must have
            // loaded the compound that was found.
            OnUpdate();
            return;
        }
    }
    // No library compound claims this peak. The current one is shown again from the document
    // before the add dialog opens.
    ShowCompound(m_compoundName);
    std::vector<CLibraryCompound> candidates;
    const float window = m_doc->GetRefLibWindow();
    for (const CLibraryCompound& ref : m_doc->GetRefLibrary(m_doc->GetDetector(), m_doc->GetColumn())) {
        // A reference compound qualifies if it is not in the library and its retention time leads
        // to this very peak within the reference window. The list may end up empty; the dialog
        // opens regardless.
        if (m_doc->FindCompound(ref.GetName()) < 0 && m_sample->FindPeak(ref.GetRetentionTime(), window, 1, 0) == peak)
            candidates.push_back(ref);
    }
    RunAddDialog(std::move(candidates), peak + 1);
}

void CAssayView::OnUpdate()
{
    if (!m_doc || !StoreCompound())
        return;
    // The search uses the values just stored from the fields, so a new window or "Calibrate on"
    // choice already applies.
    const int peak = FindCompoundPeak(m_compound);
    if (peak < 0) {
        UiServices().Show("No peak found within window of compound.", "ERROR", IUiServices::Exclamation);
        return;
    }
    CUpdateCompoundDlg dialog(m_compoundName, peak + 1, m_compound.GetCalConcentration(), this);
    // Peak number 0 ends the command like a cancel, leaving the compound as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.GetPeakNumber() == 0)
        return;
    m_compound.SetCalConcentration(dialog.GetConcentration());
    if (const CPeak* found = m_sample->PeakAt(dialog.GetPeakNumber() - 1))
        m_compound.Calibrate(*found);
    else
        UiServices().Show("Peak does not exist!", "ERROR", IUiServices::NoIcon);
    // The fields must show the result at once. The next StoreCompound() reads them back and would
    // otherwise overwrite the calibrated values with the old texts.
    ShowFields();
    ShowCalibrationTable();
    ShowMarkers();
    AfterChange();
}

void CAssayView::OnDelete()
{
    if (!m_doc || m_compoundName.empty())
        return;
    // The fields are not stored first, as they belong to the compound about to go.
    // RefreshLibraryTree() then no longer finds the name and selects the first entry.
    if (UiServices().Ask(
            "Are you sure you want to delete this compound?", CString(), IUiServices::YesNo, IUiServices::Question)
        != IUiServices::IdYes)
        return;
    m_doc->DeleteCompound(m_compoundName);
    RefreshLibraryTree();
    AfterChange();
}

void CAssayView::OnStore()
{
    if (!m_doc || !m_sample)
        return;
    // A peak already identified by this name comes first. Failing that, the peak is searched by
    // retention time and window.
    int peak = m_sample->FindPeak(m_compoundName);
    if (peak < 0)
        peak = FindCompoundPeak(m_compound);
    // Without a peak the dialog's own default stands.
    CUpdateCompoundDlg dialog(m_compoundName, peak >= 0 ? peak + 1 : 1, 0.0f, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (const CPeak* found = m_sample->PeakAt(dialog.GetPeakNumber() - 1))
        m_compound.StoreFitPoint(found->GetArea(), dialog.GetConcentration());
    else
        UiServices().Show("Peak does not exist!", "ERROR", IUiServices::NoIcon);
    // Rebuilding the table leaves the edit fields alone, so values typed but not yet stored
    // survive this command.
    ShowCalibrationTable();
    AfterChange();
}

void CAssayView::OnErase()
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_calTable->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The highest row goes first so that the remaining numbers stay valid. With rows 2 and 4
    // selected, removing 2 first would turn 4 into 3 and the wrong point would go.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows) {
        // The origin stays.
        if (row > 0)
            m_compound.RemoveFitPoint(row);
    }
    ShowCalibrationTable();
}

// --- assay commands -----------------------------------------------------------------

void CAssayView::OnConfig()
{
    if (!m_doc)
        return;
    CMethodDlg dialog(ToCString(ListText()), m_doc->GetMethod(), this);
    // OK with an unchanged method ends here, so the reference library is neither asked about nor
    // cleared for nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.GetMethod() == m_doc->GetMethod())
        return;
    const int column = m_doc->GetColumn();
    // Both detectors are checked because both reference libraries of the column are cleared below.
    // With both empty there is nothing to lose and no question is asked.
    const bool references = !m_doc->GetRefLibrary(CGravikDoc::kDetectorECD, column).empty()
        || !m_doc->GetRefLibrary(CGravikDoc::kDetectorPID, column).empty();
    if (references
        && UiServices().Ask("Changing the method will clear the reference library for this column!", "WARNING",
               IUiServices::YesNo, IUiServices::Exclamation)
            != IUiServices::IdYes)
        return;
    m_doc->SetMethod(dialog.GetMethod());
    // ClearRefLibrary() takes no argument and works on the current selection, so the detector is
    // switched for each call. The saved selection must be restored, or the document would no
    // longer match the entry shown in the list.
    const CGravikDoc::Selection saved = m_doc->GetSelection();
    m_doc->SetDetector(CGravikDoc::kDetectorPID);
    m_doc->ClearRefLibrary();
    m_doc->SetDetector(CGravikDoc::kDetectorECD);
    m_doc->ClearRefLibrary();
    m_doc->RestoreSelection(saved);
    ShowMethodSummary();
    AfterChange();
}

void CAssayView::OnProperties()
{
    if (!m_doc)
        return;
    CAssayPropertySheet::Values values;
    values.notes = m_doc->GetNotes();
    values.serialNumber = m_doc->GetSerialNumber();
    values.refLibWindow = m_doc->GetRefLibWindow();
    values.wizardWindow = m_doc->GetWizardWindow();
    CAssayPropertySheet sheet(values, this);
    if (sheet.exec() != QDialog::Accepted)
        return;
    // The sheet edits its own copy, so values still holds the starting state for the comparison
    // below. The reference points into the sheet and is good for as long as the sheet exists.
    const CAssayPropertySheet::Values& chosen = sheet.GetValues();
    // These are stored in the assay file: a change must not be lost by a
    // close that does not ask to save.
    const bool changed = chosen.notes != values.notes || chosen.serialNumber != values.serialNumber
        || chosen.refLibWindow != values.refLibWindow || chosen.wizardWindow != values.wizardWindow;
    m_doc->SetNotes(chosen.notes);
    m_doc->SetSerialNumber(chosen.serialNumber);
    m_doc->SetRefLibWindow(chosen.refLibWindow);
    m_doc->SetWizardWindow(chosen.wizardWindow);
    if (sheet.IsCopyLibToRefLibWanted())
        m_doc->CopyLibToRefLib();
    // A copy request marks the assay modified even if the four values are unchanged.
    if (changed || sheet.IsCopyLibToRefLibWanted())
        m_doc->SetModified(1);
    AfterChange();
}

void CAssayView::OnPrint()
{
    if (!m_doc)
        return;
    CPrinterDC printer;
    // Start() returns 0 for a cancelled dialog as well as for a failure. The error text tells them
    // apart further down.
    int printed = printer.Start(1);
    if (printed) {
        // The wait cursor from the moment the job is open, not over the dialog.
        BusyScope busy;
        printer.SetTitle(m_doc->GetAssayReportTitle());
        printer.StartNewPage();
        // The callback handles waiting messages while the report is being printed, so the program
        // keeps responding.
        m_doc->PrintAssayReport(printer, [] { CQuelFormView::PumpMessage(); });
        printer.EndPage();
        // The result of Stop() replaces that of Start(), so a job that fails at its end is
        // reported too. The wait cursor ends with this block, before a message can appear.
        printed = printer.Stop();
    }
    // A cancelled dialog is no failure.
    if (printed || printer.GetError().IsEmpty())
        return;
    ShowStatusMessage("The assay report could not be printed: " + printer.GetError());
    UiServices().ShowDetail(
        "The assay report could not be printed.", printer.GetError(), CString(), IUiServices::Exclamation);
}

void CAssayView::OnSend()
{
    // What is typed goes to the instrument too.
    if (!m_doc || !StoreCompound())
        return;
    // A second click during a transfer is ignored. The compound has already been stored by then.
    if (m_popup->IsRunning())
        return;
    // A closed link would drop every record while the transfer looked done.
    if (m_linkConnected && !m_linkConnected()) {
        UiServices().Show("Not communicating with instrument!", CString(), IUiServices::Exclamation);
        return;
    }
    // The popup starts after SendAssay() reports success, so a refused transfer leaves no progress
    // display behind. If no connection test has been set, the link is not checked beforehand.
    if (m_doc->SendAssay())
        m_popup->Start();
}

void CAssayView::ReintegrateSample()
{
    // m_doc needs no test of its own here: m_sample is set from the document in
    // ApplyListSelection(), so a sample implies a document.
    if (!m_sample || !m_doc->CheckAnalysis(*m_sample, 1))
        return;
    BusyScope busy;
    // The order is fixed: the method controls the integration, and Identify() works on the peaks
    // that the integration has produced.
    m_sample->SetIntMethod(m_doc->GetIntMethod());
    Integrate(*m_sample);
    m_doc->Identify(*m_sample);
    ShowFields();
    ShowMarkers();
    Redraw();
}

void CAssayView::OnReintegrate()
{
    if (!m_doc || !StoreCompound())
        return;
    ReintegrateSample();
    AfterChange();
}

void CAssayView::OnIntegrationMethod()
{
    if (!m_doc)
        return;
    CIntMethodDlg dialog(ToCString(ListText()), m_doc->GetIntMethod(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_doc->SetIntMethod(dialog.GetIntMethod());
    // ReintegrateSample() sets the method as well, but not when CheckAnalysis() turns the sample
    // down. This line gives the sample the new method in that case too.
    if (m_sample)
        m_sample->SetIntMethod(dialog.GetIntMethod());
    ReintegrateSample();
    AfterChange();
}

// --- commands and notifications -------------------------------------------------------

void CAssayView::AddCommands(ICommandMenus& menus)
{
    using namespace AssayCommand;
    menus.AddCommand(ShellMenu::File, Print, "&Print...", "Prints the report of the active page");
    menus.AddCommand(kAssayMenu, Reintegrate, "&Reintegrate", "Integrates the sample again and identifies its peaks");
    menus.AddCommand(kAssayMenu, IntegrationMethod, "&Integration Method...", "Edits the integration method");
    menus.AddSeparator(kAssayMenu);
    // The four label commands are made checkable here; which one carries the mark is worked out in
    // GetCommandState().
    menus.AddCommand(kAssayMenu, LabelNone, "N&one", "Peaks without labels")->setCheckable(true);
    menus.AddCommand(kAssayMenu, LabelNumbers, "N&umbers", "Peaks labelled with their numbers")->setCheckable(true);
    menus.AddCommand(kAssayMenu, LabelNames, "Na&mes", "Peaks labelled with their names")->setCheckable(true);
    menus.AddCommand(kAssayMenu, LabelNumbersAndNames, "Num&bers and Names", "Peaks labelled with numbers and names")
        ->setCheckable(true);
    menus.AddSeparator(kAssayMenu);
    menus.AddCommand(kAssayMenu, Properties, "Prop&erties...", "Edits the assay properties");
    menus.AddSeparator(kAssayMenu);
    if (QAction* help = menus.AddCommand(kAssayMenu, WhatsThis, "&What's This?", "Explains the assay graph"))
        HelpTopicCommand::SetTopic(help, kAssayGraphTopic);
}

int CAssayView::OnCommand(int id)
{
    using namespace AssayCommand;
    // Returns 1 for the page's own commands, even when one had nothing to do, and leaves other ids
    // to the base class. A new command needs a case here and in GetCommandState().
    switch (id) {
    case Print:
        OnPrint();
        return 1;
    case Reintegrate:
        OnReintegrate();
        return 1;
    case IntegrationMethod:
        OnIntegrationMethod();
        return 1;
    case LabelNone:
    case LabelNumbers:
    case LabelNames:
    case LabelNumbersAndNames:
        if (m_sample) {
            // The mode is the distance from LabelNone: LabelNames gives 33206 - 33204 = 2. The
            // four ids must therefore stay consecutive and in this order.
            m_sample->SetPeakLabelMode(id - LabelNone);
            Redraw();
        }
        return 1;
    case Properties:
        OnProperties();
        return 1;
    case WhatsThis:
        HelpTopicCommand::ShowHelpTopic(kAssayGraphTopic);
        return 1;
    default:
        return CQuelFormView::OnCommand(id);
    }
}

int CAssayView::GetCommandState(int id, int* enabled, int* checked) const
{
    using namespace AssayCommand;
    // Answers for the same ids that OnCommand() handles. The commands that work on the document
    // are disabled without one, while the help entry stays available.
    switch (id) {
    case Print:
    case Reintegrate:
    case IntegrationMethod:
    case Properties:
        *enabled = m_doc ? 1 : 0;
        *checked = 0;
        return 1;
    case WhatsThis:
        *enabled = 1;
        *checked = 0;
        return 1;
    // The subtraction from OnCommand() is used in reverse: mode 2 checks LabelNames and unchecks
    // the other three. Without a sample the four are disabled and unchecked.
    case LabelNone:
    case LabelNumbers:
    case LabelNames:
    case LabelNumbersAndNames:
        *enabled = m_sample ? 1 : 0;
        *checked = m_sample && m_sample->GetPeakLabelMode() == id - LabelNone ? 1 : 0;
        return 1;
    default:
        return CQuelFormView::GetCommandState(id, enabled, checked);
    }
}

void CAssayView::customEvent(QEvent* event)
{
    // The two graph messages use different parts of the event: a double-click carries its time in
    // Second(), a released line its index in First(). Other events go on to the base class.
    if (event->type() == GraphMessageEvent::TypeOf(kGraphMsgTimeDoubleClicked)) {
        OnPeakSelection(static_cast<float>(static_cast<GraphMessageEvent*>(event)->Second()));
        return;
    }
    if (event->type() == GraphMessageEvent::TypeOf(kGraphMsgLineReleased)) {
        OnMarkerReleased(static_cast<int>(static_cast<GraphMessageEvent*>(event)->First()));
        return;
    }
    CQuelFormView::customEvent(event);
}
