/*
 * Implements a table list whose rows hold only a number and an image index. The view asks the
 * model for what it paints, the model asks the page's text callback with the row's number, and the
 * delegate draws the result. The control edits the model's vectors directly, so it has to wrap
 * changes in the matching begin and end calls or send a change signal itself. RowSelected comes
 * from selection changes, current-row changes and SelectRow, so a page can hear of the same row
 * several times and must cope with repeats.
 */
#include "review/ReviewListCtrl.h"

#include "review/ReviewText.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

// Flat table model. m_items and m_images run in parallel, one element per row, as m_headers and
// m_rightAligned do per column; every insertion or removal has to touch both of a pair.
class ReviewListModel : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_items.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        if (role == Qt::DisplayRole)
            return QString::fromStdString(Text(index.row(), index.column()));
        if (role == Qt::DecorationRole && index.column() == 0 && !m_imageList.empty()) {
            // An index outside the image list, -1 included, falls through and the row gets no
            // picture.
            const int image = m_images[static_cast<size_t>(index.row())];
            if (image >= 0 && image < static_cast<int>(m_imageList.size()))
                return m_imageList[static_cast<size_t>(image)];
        }
        // Tells the delegate that images are in use at all, so that rows without one are indented
        // too.
        if (role == kImageListRole)
            return !m_imageList.empty();
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(m_headers.size()))
            return QVariant();
        if (role == Qt::DisplayRole) {
            // Trims a copy: the stored header keeps its trailing blanks, which DefaultWidth
            // measures.
            CString shown = m_headers[static_cast<size_t>(section)];
            return QString::fromStdString(shown.TrimRight());
        }
        // The alignment reaches the header only; the delegate draws cell texts left-aligned in
        // every column.
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(
                (m_rightAligned[static_cast<size_t>(section)] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        return QVariant();
    }
    CString Text(int row, int column) const
    {
        // Also covers painting before the page has set its callback: the cells are simply empty.
        if (!m_callback || row < 0 || row >= static_cast<int>(m_items.size()))
            return CString();
        CString text = m_callback(m_items[static_cast<size_t>(row)], column);
        // A text as long as the list's buffer is not handed over.
        if (text.size() >= 256)
            return CString();
        return text;
    }

    std::vector<CString> m_headers;
    std::vector<bool> m_rightAligned;
    static constexpr int kImageListRole = Qt::UserRole + 1;

    std::vector<int> m_items;
    std::vector<int> m_images; // per item, -1 none
    std::vector<QPixmap> m_imageList;
    ReviewListCtrl::TextCallback m_callback;

    // Replaces all rows and clears their images. A model reset also empties the view's selection
    // without a selectionChanged signal, so a caller that wants a row selected afterwards has to
    // select it again.
    void Reset(std::vector<int> items)
    {
        beginResetModel();
        m_items = std::move(items);
        m_images.assign(m_items.size(), -1);
        endResetModel();
    }
    // Needs at least one row and one column; otherwise the bottom right index would be invalid.
    void Changed() { emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1)); }
    friend class ReviewListCtrl;
};

namespace {

// Draws a cell trimmed to its column, in the highlight colours when selected.
class ReviewCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        painter->save();
        painter->fillRect(option.rect, selected ? pal.highlight() : pal.base());
        painter->setPen(selected ? pal.highlightedText().color() : pal.text().color());
        painter->setClipRect(option.rect);
        QRect textRect = option.rect;
        // The 25 pixels are taken off whenever the list has images, with or without one in this
        // row, so the first column's texts line up.
        if (index.column() == 0 && index.data(ReviewListModel::kImageListRole).toBool()) {
            const QPixmap image = index.data(Qt::DecorationRole).value<QPixmap>();
            // Centred vertically: a 16 pixel image in a 20 pixel row starts 2 pixels down.
            if (!image.isNull())
                painter->drawPixmap(
                    option.rect.left(), option.rect.top() + (option.rect.height() - image.height()) / 2, image);
            textRect.setLeft(textRect.left() + 25);
        }
        const QFontMetrics& fm = option.fontMetrics;
        const QString text = TrimCellText(
            index.data().toString(), textRect.width(), [&fm](const QString& s) { return fm.horizontalAdvance(s); });
        painter->drawText(textRect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        // Ends the clipping and the pen set above before the style draws the focus frame.
        painter->restore();
        // The focused row gets a focus rectangle.
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // Takes over the cell's rectangle, state and palette through the base class; only the
            // background colour is then added.
            focus.QStyleOption::operator=(option);
            focus.backgroundColor = selected ? pal.highlight().color() : pal.base().color();
            QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter);
        }
    }
};

} // namespace

ReviewListCtrl::ReviewListCtrl(int controlId, bool multiSelection, QWidget* parent)
    : QTableView(parent)
    , m_model(new ReviewListModel)
    , m_controlId(controlId)
{
    // Hands the model to the view, which deletes it; setModel alone does not take ownership.
    m_model->setParent(this);
    setModel(m_model);
    setItemDelegate(new ReviewCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(multiSelection ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    setShowGrid(false);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height from the font: a 16 pixel font gives rows of 20 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &ReviewListCtrl::HeaderClicked);
    // Reports the current row if it is selected, otherwise the topmost selected one. The fallback
    // matters in SelectRow, where the selection changes before the current row does. With nothing
    // selected no signal is sent.
    auto report = [this] {
        const QModelIndex current = currentIndex();
        int row = current.isValid() && IsRowSelected(current.row()) ? current.row() : GetSelectedRow();
        if (row >= 0)
            emit RowSelected(row, m_controlId);
    };
    // selectionModel() is created by setModel, so these connections have to come after it; a later
    // setModel would leave them on the old selection model.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, report);
    // A click with Ctrl or Shift moves the current row before it selects it:
    // in a multi-selection list a current row not (yet) selected is left to
    // the selection change that follows, so that no other row is reported in
    // between.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this, report, multiSelection] {
        if (multiSelection && !IsRowSelected(currentIndex().row()))
            return;
        report();
    });
}

ReviewListCtrl::~ReviewListCtrl() = default;

// Repaints nothing by itself; RefreshTexts does that when rows are already shown.
void ReviewListCtrl::SetTextCallback(TextCallback callback)
{
    m_model->m_callback = std::move(callback);
}

int ReviewListCtrl::DefaultWidth(const CString& header) const
{
    return fontMetrics().horizontalAdvance(QString::fromStdString(header)) + 15;
}

int ReviewListCtrl::AddColumn(const CString& header, int position, int width, bool rightAligned)
{
    // Positions out of range move to the nearest end: 10 in a list of three columns appends at 3,
    // and that real position is returned.
    int at = std::clamp(position, 0, GetColumnCount());
    m_model->beginInsertColumns(QModelIndex(), at, at);
    m_model->m_headers.insert(m_model->m_headers.begin() + at, header);
    m_model->m_rightAligned.insert(m_model->m_rightAligned.begin() + at, rightAligned);
    m_model->endInsertColumns();
    // Set only after endInsertColumns, since the header has no section for the new column before
    // that.
    setColumnWidth(at, width < 0 ? DefaultWidth(header) : width);
    return at;
}

int ReviewListCtrl::GetColumnCount() const
{
    return static_cast<int>(m_model->m_headers.size());
}

CString ReviewListCtrl::GetColumnHeader(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_model->m_headers[static_cast<size_t>(column)] : CString();
}

// Appends in bulk through one model reset, which drops the selection; InsertItem keeps it.
void ReviewListCtrl::InsertItems(const std::vector<int>& itemData)
{
    std::vector<int> images = m_model->m_images;
    std::vector<int> items = m_model->m_items;
    items.insert(items.end(), itemData.begin(), itemData.end());
    // Reset sets all images to -1, so the old ones are carried around it: {0, 1} with three new
    // items becomes {0, 1, -1, -1, -1}.
    images.resize(items.size(), -1);
    m_model->Reset(std::move(items));
    m_model->m_images = std::move(images);
}

void ReviewListCtrl::SetImageList(std::vector<QPixmap> images)
{
    m_model->m_imageList = std::move(images);
    viewport()->update();
}

bool ReviewListCtrl::HasImageList() const
{
    return !m_model->m_imageList.empty();
}

int ReviewListCtrl::InsertItem(int itemData, int image)
{
    const int row = GetItemCount();
    // The new row is announced before either vector grows, and both grow before endInsertRows,
    // when the view may ask for its data.
    m_model->beginInsertRows(QModelIndex(), row, row);
    m_model->m_items.push_back(itemData);
    m_model->m_images.push_back(image);
    m_model->endInsertRows();
    return row;
}

void ReviewListCtrl::SetItemImage(int row, int image)
{
    if (row < 0 || row >= GetItemCount())
        return;
    m_model->m_images[static_cast<size_t>(row)] = image;
    // Announces the whole table as changed, not just this row.
    m_model->Changed();
}

void ReviewListCtrl::DeleteAllItems()
{
    m_model->Reset({});
}

// The rows below move up by one, so row numbers a caller has kept are out of date afterwards; item
// data numbers are not renumbered.
void ReviewListCtrl::DeleteItem(int row)
{
    if (row < 0 || row >= GetItemCount())
        return;
    m_model->beginRemoveRows(QModelIndex(), row, row);
    m_model->m_items.erase(m_model->m_items.begin() + row);
    m_model->m_images.erase(m_model->m_images.begin() + row);
    m_model->endRemoveRows();
}

int ReviewListCtrl::GetItemCount() const
{
    return static_cast<int>(m_model->m_items.size());
}

// A row out of range gives -1, which looks the same as a stored -1.
int ReviewListCtrl::GetItemData(int row) const
{
    return row >= 0 && row < GetItemCount() ? m_model->m_items[static_cast<size_t>(row)] : -1;
}

// Sends no change signal; the caller follows with RefreshTexts to have the new text drawn.
void ReviewListCtrl::SetItemData(int row, int data)
{
    if (row >= 0 && row < GetItemCount())
        m_model->m_items[static_cast<size_t>(row)] = data;
}

const std::vector<int>& ReviewListCtrl::GetAllItemData() const
{
    return m_model->m_items;
}

// Used to replace or reorder the rows. As it goes through Reset, images and selection are lost and
// have to be set again.
void ReviewListCtrl::SetAllItemData(std::vector<int> itemData)
{
    m_model->Reset(std::move(itemData));
}

CString ReviewListCtrl::GetItemText(int row, int column) const
{
    return m_model->Text(row, column);
}

// Asks the callback for each row's text until one matches, so on a long list with costly texts
// this is slow. The first of several equal texts wins.
int ReviewListCtrl::FindItem(const CString& text) const
{
    for (int row = 0; row < GetItemCount(); ++row)
        if (GetItemText(row, 0) == text)
            return row;
    return -1;
}

void ReviewListCtrl::SelectRow(int row)
{
    // Clearing sends no RowSelected, because the report finds no selected row. The current index
    // is reset too, so no focus rectangle stays behind.
    if (row < 0 || row >= GetItemCount()) {
        clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    // ClearAndSelect makes the row the only one selected, in a multi-selection list as well.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
    // Selecting a row that already was selected is reported as well.
    emit RowSelected(row, m_controlId);
}

// selectedRows() promises no order, so the lowest is searched for: 5, 2, 7 gives 2.
int ReviewListCtrl::GetSelectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& index : rows)
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

std::vector<int> ReviewListCtrl::GetSelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool ReviewListCtrl::IsRowSelected(int row) const
{
    return selectionModel()->isRowSelected(row, QModelIndex());
}

void ReviewListCtrl::RefreshTexts()
{
    // An empty list has no valid index range to announce.
    if (GetItemCount() > 0)
        m_model->Changed();
}

void ReviewListCtrl::keyPressEvent(QKeyEvent* event)
{
    // Sent before the base class acts, so the page still sees the selection as it was before an
    // arrow key moves it.
    emit KeyDown(event->key());
    QTableView::keyPressEvent(event);
}
