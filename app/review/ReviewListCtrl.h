#pragma once
// ReviewListCtrl: the owner-drawn report list of the review pages. Items
// carry an item data number (the index of their entry); their texts come from
// a text callback on demand, so only the rows on screen are asked for. Cells
// are clipped to their columns, with trailing blanks removed and "..." where
// a text does not fit. The selected row is drawn in the highlight colours and
// the focused row gets a focus rectangle. The list tells its page about a
// selected row (RowSelected, the row-selected message 12) and passes every key
// to the page before handling it (KeyDown).
//
// Texts handed to the list must be shorter than its buffer of 256 characters;
// a longer one leaves the cell empty.

#include "quelio/CString.h"

#include <QPixmap>
#include <QTableView>

#include <functional>
#include <vector>

class ReviewListModel;

constexpr int kReviewMsgRowSelected = 12;

class ReviewListCtrl : public QTableView
{
    Q_OBJECT
public:
    using TextCallback = std::function<CString(int itemData, int column)>;

    explicit ReviewListCtrl(int controlId, bool multiSelection = false, QWidget* parent = nullptr);
    ~ReviewListCtrl() override;

    int GetControlId() const { return m_controlId; }
    void SetTextCallback(TextCallback callback);

    // Adds a column with its header text as stored (shown without trailing
    // blanks); width -1 is the pixel width of the stored text plus 15.
    int AddColumn(const CString& header, int position, int width = -1, bool rightAligned = false);
    int GetColumnCount() const;
    CString GetColumnHeader(int column) const;
    int GetColumnWidthPx(int column) const { return columnWidth(column); }
    // The default width of a stored header text.
    int DefaultWidth(const CString& header) const;

    // Item images (only the instrument page attaches them): drawn at the
    // row's left, the first column's text then starts 25 pixels further right.
    void SetImageList(std::vector<QPixmap> images);
    bool HasImageList() const;

    void InsertItems(const std::vector<int>& itemData);
    // image: index into the image list, -1 none.
    int InsertItem(int itemData, int image = -1);
    void SetItemImage(int row, int image);
    void DeleteAllItems();
    void DeleteItem(int row);
    int GetItemCount() const;
    int GetItemData(int row) const;
    void SetItemData(int row, int data);
    const std::vector<int>& GetAllItemData() const;
    void SetAllItemData(std::vector<int> itemData);
    CString GetItemText(int row, int column) const;
    // Row whose first-column text is text, or -1.
    int FindItem(const CString& text) const;

    // Selects row (alone in a single-selection list), makes it current and
    // shows it. -1 clears the selection.
    void SelectRow(int row);
    int GetSelectedRow() const;
    // Every selected row, in row order.
    std::vector<int> GetSelectedRows() const;
    bool IsRowSelected(int row) const;
    // Texts changed: repaint what is shown.
    void RefreshTexts();

signals:
    void RowSelected(int row, int controlId);
    void KeyDown(int key);
    void HeaderClicked(int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ReviewListModel* m_model;
    int m_controlId;
};
