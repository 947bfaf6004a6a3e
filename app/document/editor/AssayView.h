#pragma once
// CAssayView: the "Assay" page (page kind 0). Shows one library of the assay
// at a time, chosen by column and detector: its compounds in a tree, the
// fields and calibration table of the selected compound, the column's method
// in short form, and the detector's sample chromatogram in the graph
// "AnalysisGraph" with three draggable markers for the compound's retention
// time and window. From here methods, integration methods, compounds and the
// assay properties are edited, the assay report printed and the assay sent
// to the instrument.
//
// The page edits a copy of the selected compound; the copy goes back into
// the library when it is stored (before any change of selection, before the
// compound commands, and as CommitPage), after its alarm level and
// calibration concentration have been checked.

#include "data/Chromatogram.h"
#include "data/Method.h"
#include "document/LibraryCompound.h"
#include "document/editor/AssayWizardDlgs.h"
#include "shell/QuelFormView.h"

#include <functional>
#include <vector>

class CGravikDoc;
class CTransferPopup;
class GraphWindow;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

class CAssayView : public CQuelFormView
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 130;
    static constexpr const char* kGraphName = "AnalysisGraph";

    explicit CAssayView(QWidget* parent = nullptr);
    ~CAssayView() override;

    // document must be the program's CGravikDoc.
    int Create(QWidget* parent, const QRect& rect, int childId, IFrameDocument* document) override;
    void OnInitialUpdate() override;
    CGravikDoc* GetGravikDoc() const { return m_doc; }

    // The page's state for the shell.
    CString GetPagePath() override;
    CString GetPageTitle() override;
    int CommitPage() override;
    void RefreshPage() override;

    void AddCommands(ICommandMenus& menus) override;
    int OnCommand(int id) override;
    int GetCommandState(int id, int* enabled, int* checked) const override;
    GraphWindow* GetActiveGraph() const override { return m_graph; }

    // Where the transfer popup reads the bytes still queued, how it stops a
    // transfer and whether the link is open (the program: the serial link).
    // Without a status source the popup closes at its first tick; without a
    // connection test a send is always tried.
    void SetTransferLink(
        std::function<int()> status, std::function<void()> abort, std::function<bool()> connected = {});
    CTransferPopup* GetTransferPopup() const { return m_popup; }

    // The page's operations (each as its control or command does it).
    void ShowCompound(const CString& name);
    // Reads and checks the fields, stores them into the page compound and its
    // library entry. 0 when the alarm level or calibration concentration is
    // out of range (the value is stored nevertheless).
    int StoreCompound();
    void RefreshLibraryTree();
    void OnMarkerReleased(int marker);
    void OnPeakSelection(float time);
    void OnAdd();
    void OnUpdate();
    void OnDelete();
    void OnStore();
    void OnErase();
    void OnConfig();
    void OnProperties();
    void OnPrint();
    void OnSend();
    void OnReintegrate();
    void OnIntegrationMethod();

    const CLibraryCompound& GetPageCompound() const { return m_compound; }
    const CString& GetPageCompoundName() const { return m_compoundName; }
    CChromatogram* GetShownSample() const { return m_sample; }
    GraphWindow* GetGraph() const { return m_graph; }
    // The compound controls that are enabled exactly when a compound is selected.
    std::vector<QWidget*> CompoundControls() const;

protected:
    void customEvent(QEvent* event) override;

private:
    struct Fields
    {
        float alarmLevel;
        float retentionTime;
        int calCompound;
        int averaging;
        int averagingRuns;
        float calConcentration;
        float window;
        int calibrateOn;
        int fitType;
    };

    void BuildControls();
    void FillList();
    void ApplyListSelection(const QString& text);
    void OnListChanged(int index);
    void OnTreeChanged(QTreeWidgetItem* current);
    void OnWindowEdited(const QString& text);
    void OnCurveFitChanged(int index);
    Fields ReadControls() const;
    void ShowFields();
    void ShowFieldValues(const Fields& fields);
    void EnableCompoundControls(bool enable);
    void ShowMethodSummary();
    void ShowCalibrationTable();
    void ShowCalibrationStatistics();
    void ShowMarkers();
    void SelectTreeEntry(const CString& name);
    // Puts the tree's names back into library order, the selection kept.
    void RelabelTree();
    void FocusFailedField();
    void Redraw();
    void AfterChange();
    void MarkEdited();
    // The Add Compound dialog and what its OK does.
    void RunAddDialog(std::vector<CLibraryCompound> candidates, int peakNumber);
    // Re-integration and identification of the shown sample.
    void ReintegrateSample();
    int FindCompoundPeak(const CLibraryCompound& compound) const;
    QString ListText() const;

    CGravikDoc* m_doc = nullptr; // not owned
    CLibraryCompound m_compound; // the edited copy of the selected compound
    CString m_compoundName;
    CMethod m_method; // copy of the current column's method
    CChromatogram* m_sample = nullptr; // the current detector's sample, the document's
    bool m_changingTree = false; // the page itself changes the tree
    bool m_changingList = false;
    bool m_showingFields = false;
    QString m_listText; // the list selection in force
    QLineEdit* m_failedField = nullptr; // of the last refused store
    CAssayWizardDlgs m_wizardDlgs;
    std::function<int()> m_sendStatus;
    std::function<void()> m_sendAbort;
    std::function<bool()> m_linkConnected;

    QComboBox* m_list = nullptr;
    QPushButton* m_send = nullptr;
    QGroupBox* m_methodGroup = nullptr;
    QLabel* m_injectionType = nullptr;
    QLabel* m_injectVolume = nullptr;
    QLabel* m_analysisTime = nullptr;
    QLabel* m_ovenTemp = nullptr;
    QLabel* m_pressure = nullptr;
    QPushButton* m_config = nullptr;
    QGroupBox* m_libraryGroup = nullptr;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_update = nullptr;
    QGroupBox* m_compoundGroup = nullptr;
    QCheckBox* m_calCompound = nullptr;
    QCheckBox* m_calAveraging = nullptr;
    QLineEdit* m_runs = nullptr;
    QLineEdit* m_calConc = nullptr;
    QLineEdit* m_alarm = nullptr;
    QLineEdit* m_window = nullptr;
    QRadioButton* m_closest = nullptr;
    QRadioButton* m_largest = nullptr;
    QLineEdit* m_retentionTime = nullptr;
    QComboBox* m_curveFit = nullptr;
    QTableWidget* m_calTable = nullptr;
    QLabel* m_calStats = nullptr; // the curve's statistics against the assay's QC limits
    QPushButton* m_storePoint = nullptr;
    QPushButton* m_erase = nullptr;
    GraphWindow* m_graph = nullptr;
    CTransferPopup* m_popup = nullptr;
};
