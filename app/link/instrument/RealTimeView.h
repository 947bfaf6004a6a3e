#pragma once
// CRealTimeView: the "Instrument" page (page kind 2). It shows what its
// CRealTimeController holds: the graph view selection, the start/stop button
// with the run's progress, the status panel, the PID and ECD graphs (or the
// TVOC window), the results list and the fault and transfer popups; and it
// carries the Analyzer menu and the page commands. Its state is kept under
// "RealTimeView" in the settings.

#include "quelio/InstrumentLink.h"
#include "shell/QuelFormView.h"

#include <memory>

class CAnalysisPrinter;
class CChromatogram;
class CGravikDoc;
class CRealTimeController;
class CRemotePanelDlg;
class CSettingsStore;
class GraphWindow;
class PopupWindow;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class StatusPanel;
class TvocWindow;

class CRealTimeView : public CQuelFormView
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 132;
    static constexpr const char* kSettingsKey = "SOFTWARE\\Dovetal\\Orvane\\RealTimeView";

    // link: the link the page works on; store: where the page keeps its
    // settings (null: none). Neither is owned.
    CRealTimeView(IInstrumentLink& link, CSettingsStore* store, QWidget* parent = nullptr);
    // As above, owning the link.
    CRealTimeView(std::unique_ptr<IInstrumentLink> link, CSettingsStore* store, QWidget* parent = nullptr);
    ~CRealTimeView() override;

    int Create(QWidget* parent, const QRect& rect, int childId, IFrameDocument* document) override;
    void OnInitialUpdate() override;
    // The root for log entries (the application's data directory); before Create.
    void SetDataDirectory(const CString& directory) { m_dataDirectory = directory; }
    // Without the timer (tests tick the controller themselves).
    void InitializePage(bool startTimer);

    CString GetPageTitle() override;
    void RedrawPage() override;

    void AddCommands(ICommandMenus& menus) override;
    int OnCommand(int id) override;
    int GetCommandState(int id, int* enabled, int* checked) const override;
    GraphWindow* GetActiveGraph() const override;

    CRealTimeController* Controller() const { return m_controller.get(); }
    CAnalysisPrinter& Printer() { return *m_printer; }
    GraphWindow* PidGraph() const { return m_pidGraph; }
    GraphWindow* EcdGraph() const { return m_ecdGraph; }
    TvocWindow* Tvoc() const { return m_tvoc; }
    StatusPanel* Panel() const { return m_panel; }
    QTreeWidget* ResultsView() const { return m_results; }
    QComboBox* GraphViewBox() const { return m_graphView; }
    QPushButton* StartStopButton() const { return m_startStop; }
    PopupWindow* FaultPopup() const { return m_faultPopup; }
    PopupWindow* TransferPopup() const { return m_transferPopup; }
    bool IsStatusPanelShown() const { return m_statusShown; }
    void ShowStatusPanel(bool show);
    // "Se&rvice...": the remote panel, made on first use.
    CRemotePanelDlg* ShowRemotePanel();
    // The pictures' menus.
    void ShowPictureMenu(int region, const QPoint& globalPos);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ReadSettings();
    void WriteSettings();
    void BuildControls();
    void LayoutPage();
    void FillGraphViewBox();
    void FillResults();
    void UpdateStatus();
    void UpdateFaultPopup();
    void UpdateTransferPopup();
    void ReintegrateShown();
    void ReintegrateOne(CChromatogram& chrom);
    // "&Integration Method...": the shown analysis's method, integrated again on OK.
    void EditIntMethod();
    void SetLabelMode(int mode);
    std::vector<GraphWindow*> ShownGraphs() const;

    std::unique_ptr<IInstrumentLink> m_ownedLink;
    IInstrumentLink* m_link;
    CSettingsStore* m_store;
    CString m_dataDirectory;
    CGravikDoc* m_doc = nullptr;
    std::unique_ptr<CRealTimeController> m_controller;
    bool m_initialised = false;
    bool m_statusShown = true;
    CString m_storedGraphView = "PID";
    std::vector<int> m_columnWidths;

    QLabel* m_graphViewLabel = nullptr;
    QComboBox* m_graphView = nullptr;
    QPushButton* m_startStop = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_timeLabel = nullptr;
    StatusPanel* m_panel = nullptr;
    GraphWindow* m_pidGraph = nullptr;
    GraphWindow* m_ecdGraph = nullptr;
    TvocWindow* m_tvoc = nullptr;
    QTreeWidget* m_results = nullptr;
    PopupWindow* m_faultPopup = nullptr;
    PopupWindow* m_transferPopup = nullptr;
    CRemotePanelDlg* m_remotePanel = nullptr; // a window of its own, owned
    std::unique_ptr<CAnalysisPrinter> m_printer;
};
