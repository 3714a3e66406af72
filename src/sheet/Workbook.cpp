/*
 * Holds the workbook model and the edits on it: sheets, each with rows of cells mapped by row and
 * sorted by column within a row, column and row sizes, merges and frozen panes, plus palettes of
 * fonts, colours, interned formats and images shared by all sheets. Cells are sparse: cellFor
 * creates one on first write and dropEmptyCell removes it once it holds no value, format, note or
 * picture, so absent cells read as empty with format 0. Inserting or deleting rows and columns
 * moves cells, sizes and merges together through shiftKeys, Axis and shiftMerges. Edits report
 * themselves through changed().
 */
#include "sheet/Workbook.h"

#include "sheet/TextMeasure.h"

#include <QFile>
#include <algorithm>
#include <cmath>

namespace sheet {

namespace {

// The limits of the .xlsx files the workbooks are exported to.
constexpr int MaxColumns = 16384;
// Counts beyond these are refused by SetColumnCount, SetRowCount and the inserts.
constexpr int MaxRows = 1048576;

// Where a span [first, last] lands after count indices are inserted at at
// (count > 0) or removed from at (count < 0); nothing when all of it is removed.
std::optional<std::pair<int, int>> shiftSpan(int first, int last, int at, int count)
{
    // Inserting at or before the span moves all of it; inserting inside it grows it: [3,6] with 2
    // inserted at 4 becomes [3,8].
    if (count > 0) {
        if (first >= at)
            return std::make_pair(first + count, last + count);
        if (last >= at)
            return std::make_pair(first, last + count);
        return std::make_pair(first, last);
    }
    // Each end moves back by the removed count if past the block, snaps to its edge if inside it,
    // or stays if before it: [3,6] with 2 removed at 4 becomes [3,4], while [4,5] under the same
    // removal gives first 4, last 3 and so nothing.
    const int removed = -count;
    const int end = at + removed; // first index kept after the removed ones
    const int newFirst = first < at ? first : (first >= end ? first - removed : at);
    const int newLast = last < at ? last : (last >= end ? last - removed : at - 1);
    if (newLast < newFirst)
        return std::nullopt;
    return std::make_pair(newFirst, newLast);
}

// Moves every key from at on by delta, keeping the map ordered.
template <typename Map>
void shiftKeys(Map &map, int at, int delta)
{
    // Entries from at on are taken out as nodes and merged back under their new keys, so no
    // shifted key meets an unshifted one during the move; callers that shift keys down erase the
    // removed keys first so the shifted ones land on free slots.
    Map shifted;
    for (auto it = map.lower_bound(at); it != map.end();) {
        auto node = map.extract(it++);
        node.key() += delta;
        shifted.insert(std::move(node));
    }
    map.merge(shifted);
}

// Binary search that relies on each row's cells being sorted by column: gives the cell at col or
// the place a new one belongs.
RowCells::iterator findColumn(RowCells &cells, int col)
{
    return std::lower_bound(cells.begin(), cells.end(), col, [](const Cell &c, int k) { return c.Column < k; });
}

RowCells::const_iterator findColumn(const RowCells &cells, int col)
{
    return std::lower_bound(cells.begin(), cells.end(), col, [](const Cell &c, int k) { return c.Column < k; });
}

// Only PNG, JPEG, GIF and BMP signatures are accepted as pictures.
bool isImage(const QByteArray &bytes)
{
    return bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.startsWith("\xff\xd8\xff") || bytes.startsWith("GIF87a")
        || bytes.startsWith("GIF89a") || bytes.startsWith("BM");
}

// Merges after rows or columns are inserted or removed; those that shrink to
// one cell or vanish are dropped.
void shiftMerges(std::vector<CellRange> &merges, bool rows, int at, int count)
{
    std::vector<CellRange> kept;
    // m is a copy, changed here and kept only if it still spans more than one cell.
    for (CellRange m : merges) {
        const auto span = rows ? shiftSpan(m.Row1, m.Row2, at, count) : shiftSpan(m.Col1, m.Col2, at, count);
        if (!span)
            continue;
        (rows ? m.Row1 : m.Col1) = span->first;
        (rows ? m.Row2 : m.Col2) = span->second;
        if (!m.isSingleCell())
            kept.push_back(m);
    }
    merges = std::move(kept);
}

// The frozen rows (or columns) left when count from at are deleted: those
// deleted among them are no longer frozen.
int frozenAfterDelete(int frozen, int at, int count)
{
    // The frozen block is the span [1, frozen] and its new last index is the new count: with 5
    // frozen and rows 3 to 4 deleted, 3 stay frozen; deleting rows 1 to 5 unfreezes all.
    if (frozen == 0)
        return 0;
    const auto span = shiftSpan(1, frozen, at, -count);
    return span ? span->second : 0;
}

} // namespace

// Extra is deep-copied, so a copy never shares a note or picture with its source.
Cell::Cell(const Cell &o)
    : Column(o.Column), Format(o.Format), IsNumber(o.IsNumber), Number(o.Number), Text(o.Text),
      Extra(o.Extra ? std::make_unique<CellExtra>(*o.Extra) : nullptr)
{ }

Cell &Cell::operator=(const Cell &o)
{
    if (this != &o) {
        Column = o.Column;
        Format = o.Format;
        IsNumber = o.IsNumber;
        Number = o.Number;
        Text = o.Text;
        Extra = o.Extra ? std::make_unique<CellExtra>(*o.Extra) : nullptr;
    }
    return *this;
}

// Unit 0 is tenths of a millimetre, 254 to the inch at 96 pixels, so 100 gives 38 pixels; any
// other unit is taken as pixels already. UnitFromPixels inverts it with the same rounding.
int PixelsFromUnit(int unit, int size) { return unit == 0 ? int(std::lround(size * 96.0 / 254.0)) : size; }

int UnitFromPixels(int unit, int pixels) { return unit == 0 ? int(std::lround(pixels * 254.0 / 96.0)) : pixels; }

Workbook::Workbook() { ResetWorkbook(); }

// Format 0 is the default CellFormat, font 0 the only font, colours 0 and 1 black and white;
// format 0 stays at index 0 because absent cells read it.
void Workbook::ResetWorkbook()
{
    m_sheets.clear();
    m_sheets.emplace_back();
    m_sheets.front().Label = QStringLiteral("Sheet1");
    m_current = 0;
    m_fonts = QStringList{QStringLiteral("宋体")};
    m_colors = {MakeRgb(0, 0, 0), MakeRgb(255, 255, 255)};
    m_formats = {CellFormat{}};
    m_formatIndex.clear();
    m_formatIndex.insert(CellFormat{}, 0);
    m_images.clear();
    m_print = PrintSettings{};
    m_modified = false;
}

// ---- sheets

const Sheet *Workbook::sheetAt(int sheet) const
{
    return sheet >= 0 && sheet < SheetCount() ? &m_sheets[size_t(sheet)] : nullptr;
}

Sheet *Workbook::sheetFor(int sheet) { return sheet >= 0 && sheet < SheetCount() ? &m_sheets[size_t(sheet)] : nullptr; }

bool Workbook::SetCurrentSheet(int sheet)
{
    if (!sheetAt(sheet))
        return false;
    m_current = sheet;
    return true;
}

// Gives the lowest free SheetN, so after Sheet2 of three is deleted the next new sheet is Sheet2
// again.
QString Workbook::newSheetLabel() const
{
    for (int n = 1;; ++n) {
        const QString label = QStringLiteral("Sheet%1").arg(n);
        if (std::none_of(m_sheets.begin(), m_sheets.end(), [&](const Sheet &s) { return s.Label == label; }))
            return label;
    }
}

bool Workbook::InsertSheet(int index, int count)
{
    if (index < 0 || index > SheetCount() || count <= 0)
        return false;
    for (int i = 0; i < count; ++i) {
        Sheet fresh;
        fresh.Label = newSheetLabel();
        m_sheets.insert(m_sheets.begin() + index + i, std::move(fresh));
    }
    // The current index moves with its sheet when sheets go in before or at it.
    if (m_current >= index)
        m_current += count;
    changed();
    return true;
}

bool Workbook::DeleteSheet(int index, int count)
{
    if (index < 0 || index >= SheetCount() || count <= 0)
        return false;
    // A count past the end is cut to the sheets that exist, and deleting every sheet is refused,
    // so the last sheet is never deleted.
    count = std::min(count, SheetCount() - index);
    if (count >= SheetCount())
        return false;
    m_sheets.erase(m_sheets.begin() + index, m_sheets.begin() + index + count);
    // A current sheet inside the deleted block moves to the sheet now at index, or the last one:
    // with 5 sheets, deleting 2 from index 3 while 4 is current leaves 3 sheets and makes index 2
    // current.
    if (m_current >= index + count)
        m_current -= count;
    else if (m_current >= index)
        m_current = std::min(index, SheetCount() - 1);
    changed();
    return true;
}

QString Workbook::SheetLabel(int sheet) const
{
    const Sheet *s = sheetAt(sheet);
    return s ? s->Label : QString();
}

bool Workbook::SetSheetLabel(int sheet, const QString &label)
{
    Sheet *s = sheetFor(sheet);
    if (!s || label.isEmpty())
        return false;
    s->Label = label;
    changed();
    return true;
}

// ---- size

int Workbook::ColumnCount(int sheet) const
{
    const Sheet *s = sheetAt(sheet);
    return s ? s->ColumnCount : 0;
}

int Workbook::RowCount(int sheet) const
{
    const Sheet *s = sheetAt(sheet);
    return s ? s->RowCount : 0;
}

bool Workbook::SetColumnCount(int count, int sheet)
{
    Sheet *s = sheetFor(sheet);
    if (!s || count < 1 || count > MaxColumns)
        return false;
    // Shrinking goes through DeleteColumns so cells, widths, merges and frozen columns beyond the
    // new count go too.
    if (count < s->ColumnCount)
        DeleteColumns(count + 1, s->ColumnCount - count, sheet);
    s->ColumnCount = count;
    changed();
    return true;
}

bool Workbook::SetRowCount(int count, int sheet)
{
    Sheet *s = sheetFor(sheet);
    if (!s || count < 1 || count > MaxRows)
        return false;
    // Shrinking goes through DeleteRows for the same reason.
    if (count < s->RowCount)
        DeleteRows(count + 1, s->RowCount - count, sheet);
    s->RowCount = count;
    changed();
    return true;
}

bool Workbook::InsertRows(int at, int count, int sheet)
{
    Sheet *s = sheetFor(sheet);
    if (!s || at < 1 || at > s->RowCount + 1 || count <= 0 || s->RowCount + count > MaxRows)
        return false;
    // The new rows take the look of the row above, or of the row below at the top.
    const int neighbourHeight = s->Heights.size(at > 1 ? at - 1 : at);
    // Rows from at on move down first; neighbour then names the row whose formats the new rows
    // copy, which at the top is the old row 1, now at at + count.
    shiftKeys(s->Rows, at, count);
    const int neighbour = at > 1 ? at - 1 : at + count;
    s->Heights.insert(at, count, neighbourHeight);
    if (const auto it = s->Rows.find(neighbour); it != s->Rows.end()) {
        // Only formats are copied, as cells without values, and the new rows are written only if
        // some cell of the neighbour has a non-default format.
        RowCells formats;
        for (const Cell &c : it->second)
            if (c.Format != 0) {
                Cell look;
                look.Column = c.Column;
                look.Format = c.Format;
                formats.push_back(std::move(look));
            }
        if (!formats.empty())
            for (int r = at; r < at + count; ++r)
                s->Rows[r] = formats;
    }
    shiftMerges(s->Merges, true, at, count);
    s->RowCount += count;
    changed();
    return true;
}

bool Workbook::DeleteRows(int at, int count, int sheet)
{
    Sheet *s = sheetFor(sheet);
    if (!s || at < 1 || at > s->RowCount || count <= 0)
        return false;
    // A count past the last row is cut, and the sheet keeps at least one row.
    count = std::min(count, s->RowCount - at + 1);
    // The removed rows are erased before the later ones shift up, so shiftKeys moves keys only
    // onto free slots.
    s->Rows.erase(s->Rows.lower_bound(at), s->Rows.lower_bound(at + count));
    shiftKeys(s->Rows, at + count, -count);
    s->Heights.remove(at, count);
    shiftMerges(s->Merges, true, at, -count);
    s->FrozenRows = frozenAfterDelete(s->FrozenRows, at, count);
    s->RowCount = std::max(1, s->RowCount - count);
    // Clamped again because the row count may have stopped at its minimum of 1.
    s->FrozenRows = std::min(s->FrozenRows, s->RowCount);
    changed();
    return true;
}

bool Workbook::InsertColumns(int at, int count, int sheet)
{
    Sheet *s = sheetFor(sheet);
    if (!s || at < 1 || at > s->ColumnCount + 1 || count <= 0 || s->ColumnCount + count > MaxColumns)
        return false;
    const int neighbour = at > 1 ? at - 1 : at;
    // New columns take the width of the column to the left, or of column 1 when inserting at the
    // front.
    s->Widths.insert(at, count, s->Widths.size(neighbour));
    for (auto &[row, cells] : s->Rows) {
        std::uint32_t look = 0;
        // The neighbour's format is read before the columns shift, so at the front it is the old
        // column 1.
        if (const auto n = findColumn(cells, neighbour); n != cells.end() && n->Column == neighbour)
            look = n->Format;
        for (Cell &c : cells)
            if (c.Column >= at)
                c.Column += count;
        if (look != 0) {
            auto pos = findColumn(cells, at);
            for (int col = at; col < at + count; ++col) {
                Cell fresh;
                fresh.Column = col;
                fresh.Format = look;
                // Each new cell goes in right after the previous one, keeping the row sorted by
                // column.
                pos = cells.insert(pos, std::move(fresh)) + 1;
            }
        }
    }
    shiftMerges(s->Merges, false, at, count);
    s->ColumnCount += count;
    changed();
    return true;
}

bool Workbook::DeleteColumns(int at, int count, int sheet)
{
    Sheet *s = sheetFor(sheet);
    if (!s || at < 1 || at > s->ColumnCount || count <= 0)
        return false;
    count = std::min(count, s->ColumnCount - at + 1);
    for (auto it = s->Rows.begin(); it != s->Rows.end();) {
        RowCells &cells = it->second;
        cells.erase(findColumn(cells, at), findColumn(cells, at + count));
        for (Cell &c : cells)
            if (c.Column >= at + count)
                c.Column -= count;
        // Rows left with no cells are erased so the map stays sparse.
        it = cells.empty() ? s->Rows.erase(it) : std::next(it);
    }
    s->Widths.remove(at, count);
    shiftMerges(s->Merges, false, at, -count);
    s->FrozenColumns = frozenAfterDelete(s->FrozenColumns, at, count);
    s->ColumnCount = std::max(1, s->ColumnCount - count);
    s->FrozenColumns = std::min(s->FrozenColumns, s->ColumnCount);
    changed();
    return true;
}

bool Workbook::SetColumnWidth(int unit, int size, int col, int sheet)
{
    Sheet *s = sheetFor(sheet);
    // Unit must be 0 or 1, and a size of 0 is accepted.
    if (!s || col < 1 || col > s->ColumnCount || size < 0 || (unit != 0 && unit != 1))
        return false;
    s->Widths.setSize(col, PixelsFromUnit(unit, size));
    changed();
    return true;
}

bool Workbook::SetRowHeight(int unit, int size, int row, int sheet)
{
    Sheet *s = sheetFor(sheet);
    if (!s || row < 1 || row > s->RowCount || size < 0 || (unit != 0 && unit != 1))
        return false;
    s->Heights.setSize(row, PixelsFromUnit(unit, size));
    changed();
    return true;
}

int Workbook::ColumnWidth(int unit, int col, int sheet) const
{
    const Sheet *s = sheetAt(sheet);
    return s ? UnitFromPixels(unit, s->Widths.size(col)) : 0;
}

int Workbook::RowHeight(int unit, int row, int sheet) const
{
    const Sheet *s = sheetAt(sheet);
    return s ? UnitFromPixels(unit, s->Heights.size(row)) : 0;
}

bool Workbook::FitWidth(int col, int sheet, const TextMeasure &measure)
{
    Sheet *s = sheetFor(sheet);
    if (!s || col < 1 || col > s->ColumnCount)
        return false;
    int needed = 0;
    for (const auto &[row, cells] : s->Rows) {
        const auto it = findColumn(cells, col);
        // Cells without a value and cells in a merge wider than one column are skipped, since such
        // text is not bound to this column alone.
        if (it == cells.end() || it->Column != col || !it->holdsValue() || MergedRange(col, row, sheet).width() > 1)
            continue;
        const CellFormat &f = m_formats[it->Format];
        needed = std::max(needed, measure.textSize(DisplayText(*it), FontName(f.Font), f.FontSize, f.Style, 0).width());
    }
    // Six pixels of room are added; with nothing measured the width stays as it is.
    if (needed > 0)
        s->Widths.setSize(col, needed + 6);
    changed();
    return true;
}

bool Workbook::FitHeight(int row, int sheet, const TextMeasure &measure)
{
    Sheet *s = sheetFor(sheet);
    if (!s || row < 1 || row > s->RowCount)
        return false;
    int needed = 0;
    if (const auto it = s->Rows.find(row); it != s->Rows.end())
        for (const Cell &c : it->second) {
            const CellRange merge = MergedRange(c.Column, row, sheet);
            if (!c.holdsValue() || merge.height() > 1)
                continue;
            int width = 0;
            // The wrap width is the merge's total width less four pixels, at least 1; cells merged
            // over several rows were skipped above.
            for (int col = merge.Col1; col <= merge.Col2; ++col)
                width += s->Widths.size(col);
            const CellFormat &f = m_formats[c.Format];
            const int wrapWidth = f.Wrap == WrapOn ? std::max(1, width - 4) : 0;
            needed = std::max(
                needed, measure.textSize(DisplayText(c), FontName(f.Font), f.FontSize, f.Style, wrapWidth).height());
        }
    if (needed > 0)
        s->Heights.setSize(row, std::max(needed + 4, s->Heights.defaultSize()));
    changed();
    return true;
}

bool Workbook::SetFrozen(int rows, int columns, int sheet)
{
    Sheet *s = sheetFor(sheet);
    // Counts may equal the sheet size; 0 turns freezing off on that side.
    if (!s || rows < 0 || columns < 0 || rows > s->RowCount || columns > s->ColumnCount)
        return false;
    s->FrozenRows = rows;
    s->FrozenColumns = columns;
    changed();
    return true;
}

bool Workbook::SetShowGrid(bool show, int sheet)
{
    Sheet *s = sheetFor(sheet);
    if (!s)
        return false;
    s->ShowGrid = show;
    changed();
    return true;
}

// ---- cells

bool Workbook::inRange(int col, int row, int sheet) const
{
    const Sheet *s = sheetAt(sheet);
    return s && col >= 1 && row >= 1 && col <= s->ColumnCount && row <= s->RowCount;
}

const Cell *Workbook::cellAt(int col, int row, int sheet) const
{
    const Sheet *s = sheetAt(sheet);
    if (!s)
        return nullptr;
    const auto r = s->Rows.find(row);
    if (r == s->Rows.end())
        return nullptr;
    const auto c = findColumn(r->second, col);
    return c != r->second.end() && c->Column == col ? &*c : nullptr;
}

// Finds an existing cell without creating one, for edits that must not add cells.
Cell *Workbook::existingCell(int col, int row, int sheet) { return const_cast<Cell *>(cellAt(col, row, sheet)); }

Cell *Workbook::cellFor(int col, int row, int sheet)
{
    // The cell and its row are created only inside the sheet's bounds, the cell at its sorted
    // place.
    if (!inRange(col, row, sheet))
        return nullptr;
    RowCells &cells = m_sheets[size_t(sheet)].Rows[row];
    auto it = findColumn(cells, col);
    if (it == cells.end() || it->Column != col) {
        Cell fresh;
        fresh.Column = col;
        it = cells.insert(it, std::move(fresh));
    }
    return &*it;
}

void Workbook::dropEmptyCell(int col, int row, int sheet)
{
    // The sheet must be valid; the cell goes only if it carries nothing, and its row goes with it
    // when it was the last.
    Sheet &s = m_sheets[size_t(sheet)];
    const auto r = s.Rows.find(row);
    if (r == s.Rows.end())
        return;
    const auto c = findColumn(r->second, col);
    if (c == r->second.end() || c->Column != col || c->holdsValue() || c->Format != 0 || c->Extra)
        return;
    r->second.erase(c);
    if (r->second.empty())
        s.Rows.erase(r);
}

const CellFormat &Workbook::format(int col, int row, int sheet) const
{
    const Cell *c = cellAt(col, row, sheet);
    return m_formats[c ? c->Format : 0];
}

QString Workbook::DisplayText(const Cell &cell) const
{
    if (!cell.IsNumber)
        return cell.Text;
    const double v = cell.Number;
    // Whole-number format rounds halves away from zero: 2.5 shows as 3.
    if (m_formats[cell.Format].Number == NumberFormat::WholeNumber)
        return QString::number(std::llround(v));
    // Other integral values below 1e15 print without a decimal point; the rest use 15 significant
    // digits, so 0.1 + 0.2 shows as 0.3.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(static_cast<long long>(v));
    return QString::number(v, 'g', 15);
}

QString Workbook::CellText(int col, int row, int sheet) const
{
    const Cell *c = cellAt(col, row, sheet);
    return c ? DisplayText(*c) : QString();
}

std::optional<double> Workbook::CellNumber(int col, int row, int sheet) const
{
    const Cell *c = cellAt(col, row, sheet);
    if (c && c->IsNumber)
        return c->Number;
    return std::nullopt;
}

bool Workbook::SetCellText(int col, int row, int sheet, const QString &text)
{
    // Empty text never creates a cell; clearing an absent cell still returns true when the
    // position is in the sheet.
    Cell *c = text.isEmpty() ? existingCell(col, row, sheet) : cellFor(col, row, sheet);
    if (!c)
        return inRange(col, row, sheet);
    // Text clears any number; dropEmptyCell then removes the cell if the text was empty and
    // nothing else is left.
    c->IsNumber = false;
    c->Number = 0;
    c->Text = text;
    changed();
    dropEmptyCell(col, row, sheet);
    return true;
}

bool Workbook::SetCellNumber(int col, int row, int sheet, double number)
{
    Cell *c = cellFor(col, row, sheet);
    if (!c)
        return false;
    c->IsNumber = true;
    c->Number = number;
    // A number clears the text; the cell keeps its format, note and picture.
    c->Text = QString();
    changed();
    return true;
}

QString Workbook::CellNote(int col, int row, int sheet) const
{
    const Cell *c = cellAt(col, row, sheet);
    return c && c->Extra ? c->Extra->Note : QString();
}

bool Workbook::SetCellNote(int col, int row, int sheet, const QString &note)
{
    Cell *c = note.isEmpty() ? existingCell(col, row, sheet) : cellFor(col, row, sheet);
    if (!c)
        return inRange(col, row, sheet);
    if (!c->Extra)
        c->Extra = std::make_unique<CellExtra>();
    c->Extra->Note = note;
    // An Extra equal to the empty CellExtra is freed, so an empty note leaves no allocation.
    if (*c->Extra == CellExtra{})
        c->Extra.reset();
    changed();
    dropEmptyCell(col, row, sheet);
    return true;
}

// ---- pictures

int Workbook::LoadImage(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // An unreadable file and bytes that are not a picture both give -1.
    return AddImage(file.readAll());
}

int Workbook::AddImage(const QByteArray &bytes)
{
    if (!isImage(bytes))
        return -1;
    // Identical bytes reuse the existing index, so a picture is stored once; nothing is marked
    // changed then.
    const auto same = std::find(m_images.begin(), m_images.end(), bytes);
    if (same != m_images.end())
        return int(same - m_images.begin());
    m_images.push_back(bytes);
    changed();
    return int(m_images.size()) - 1;
}

QByteArray Workbook::Image(int index) const
{
    return index >= 0 && index < ImageCount() ? m_images[size_t(index)] : QByteArray();
}

bool Workbook::SetCellPicture(int col, int row, int sheet, int image)
{
    // The picture must already be in the workbook, by AddImage or LoadImage.
    if (image < 0 || image >= ImageCount())
        return false;
    Cell *c = cellFor(col, row, sheet);
    if (!c)
        return false;
    if (!c->Extra)
        c->Extra = std::make_unique<CellExtra>();
    c->Extra->Picture = image;
    changed();
    return true;
}

int Workbook::CellPicture(int col, int row, int sheet) const
{
    const Cell *c = cellAt(col, row, sheet);
    return c && c->Extra ? c->Extra->Picture : -1;
}

bool Workbook::DeletePicture(int col, int row, int sheet)
{
    Cell *c = existingCell(col, row, sheet);
    if (!c || !c->Extra || c->Extra->Picture < 0)
        return false;
    // Only the picture is removed; the note and value stay.
    c->Extra->Picture = -1;
    if (*c->Extra == CellExtra{})
        c->Extra.reset();
    changed();
    dropEmptyCell(col, row, sheet);
    return true;
}

// ---- formats

std::uint32_t Workbook::intern(const CellFormat &format)
{
    // Equal formats hash to one entry, so equal indices mean equal looks.
    const auto it = m_formatIndex.constFind(format);
    if (it != m_formatIndex.constEnd())
        return *it;
    m_formats.push_back(format);
    const auto index = std::uint32_t(m_formats.size() - 1);
    m_formatIndex.insert(format, index);
    return index;
}

template <typename Change>
bool Workbook::changeFormat(int col, int row, int sheet, Change change)
{
    if (!inRange(col, row, sheet))
        return false;
    // The change starts from the cell's current format, or format 0 for an absent cell, so only
    // the one property changes.
    CellFormat f = format(col, row, sheet);
    change(f);
    const std::uint32_t index = intern(f);
    // A change back to format 0 does not create an absent cell; changed() runs even when no cell
    // existed.
    Cell *c = index == 0 ? existingCell(col, row, sheet) : cellFor(col, row, sheet);
    if (c) {
        c->Format = index;
        dropEmptyCell(col, row, sheet);
    }
    changed();
    return true;
}

bool Workbook::SetCellAlign(int col, int row, int sheet, int align)
{
    // Any combination of the six bits is accepted, including both left and right; the exports then
    // choose by their precedence.
    if (align < 0 || align > (AlignHorizontalMask | AlignVerticalMask))
        return false;
    return changeFormat(col, row, sheet, [&](CellFormat &f) { f.Align = std::uint8_t(align); });
}

bool Workbook::SetCellWrap(int col, int row, int sheet, int wrap)
{
    if (wrap < 0 || wrap > WrapOn)
        return false;
    return changeFormat(col, row, sheet, [&](CellFormat &f) { f.Wrap = std::uint8_t(wrap); });
}

bool Workbook::SetCellFont(int col, int row, int sheet, int font)
{
    if (font < 0 || font >= FontCount())
        return false;
    return changeFormat(col, row, sheet, [&](CellFormat &f) { f.Font = std::int16_t(font); });
}

bool Workbook::SetCellFontSize(int col, int row, int sheet, int size)
{
    if (size < 1 || size > 409)
        return false;
    return changeFormat(col, row, sheet, [&](CellFormat &f) { f.FontSize = std::int16_t(size); });
}

bool Workbook::SetCellFontStyle(int col, int row, int sheet, int style)
{
    // Only the bold, italic and underline bits are allowed; 0 clears all three.
    if (style < 0 || (style & ~StyleMask) != 0)
        return false;
    return changeFormat(col, row, sheet, [&](CellFormat &f) { f.Style = std::uint8_t(style); });
}

bool Workbook::SetCellBackColor(int col, int row, int sheet, int color)
{
    // -1 means no colour; other values must index the palette.
    if (color < -1 || color >= ColorCount())
        return false;
    return changeFormat(col, row, sheet, [&](CellFormat &f) { f.BackColor = color; });
}

bool Workbook::SetCellTextColor(int col, int row, int sheet, int color)
{
    if (color < -1 || color >= ColorCount())
        return false;
    return changeFormat(col, row, sheet, [&](CellFormat &f) { f.TextColor = color; });
}

bool Workbook::SetCellBorder(int col, int row, int sheet, int edge, int line)
{
    if (edge < EdgeLeft || edge > EdgeBottom || (line != LineNone && line != LineThin && line != LineHeavy))
        return false;
    return changeFormat(col, row, sheet, [&](CellFormat &f) { f.Border[size_t(edge)] = std::uint8_t(line); });
}

int Workbook::CellBorder(int col, int row, int sheet, int edge) const
{
    return edge >= EdgeLeft && edge <= EdgeBottom ? int(format(col, row, sheet).Border[size_t(edge)]) : int(LineNone);
}

bool Workbook::SetCellLocked(int col, int row, int sheet, int locked)
{
    if (locked != Lock::CellEditable && locked != Lock::CellLocked)
        return false;
    return changeFormat(col, row, sheet, [&](CellFormat &f) { f.Locked = std::uint8_t(locked); });
}

bool Workbook::SetCellNumberFormat(int col, int row, int sheet, NumberFormat number)
{
    return changeFormat(col, row, sheet, [&](CellFormat &f) { f.Number = number; });
}

int Workbook::FontIndex(const QString &name, bool add)
{
    const int index = int(m_fonts.indexOf(name));
    // Font is stored as int16_t, so the palette stops at 32767; when the name exists, is empty,
    // add is false or the palette is full, the found index or -1 comes back without adding.
    if (index >= 0 || !add || name.isEmpty() || m_fonts.size() >= 32767)
        return index;
    m_fonts.append(name);
    changed();
    return int(m_fonts.size()) - 1;
}

int Workbook::ColorIndex(Rgb color, bool add)
{
    // The alpha byte is dropped before comparing, so colours that differ only in it share one
    // entry.
    color &= 0xffffffu;
    const auto it = std::find(m_colors.begin(), m_colors.end(), color);
    if (it != m_colors.end())
        return int(it - m_colors.begin());
    if (!add)
        return -1;
    m_colors.push_back(color);
    changed();
    return int(m_colors.size()) - 1;
}

std::optional<Rgb> Workbook::Color(int index) const
{
    if (index < 0 || index >= ColorCount())
        return std::nullopt;
    return m_colors[size_t(index)];
}

// ---- merges

bool Workbook::MergeCells(int col1, int row1, int col2, int row2, int sheet)
{
    Sheet *s = sheetFor(sheet);
    const CellRange range{col1, row1, col2, row2};
    // The range must be ordered, inside the sheet and larger than one cell.
    if (!s || col1 > col2 || row1 > row2 || range.isSingleCell() || !inRange(col1, row1, sheet)
        || !inRange(col2, row2, sheet))
        return false;
    // A merge that overlaps without lying wholly inside the new range makes the call fail; ones
    // wholly inside are replaced by it: merging A1:C3 over B2:C2 absorbs it, while over C3:D3 it
    // fails.
    for (const CellRange &m : s->Merges)
        if (m.intersects(range) && !range.containsRange(m))
            return false;
    std::erase_if(s->Merges, [&](const CellRange &m) { return range.containsRange(m); });
    s->Merges.push_back(range);
    changed();
    return true;
}

bool Workbook::UnmergeCells(int col1, int row1, int col2, int row2, int sheet)
{
    Sheet *s = sheetFor(sheet);
    if (!s)
        return false;
    const CellRange range{std::min(col1, col2), std::min(row1, row2), std::max(col1, col2), std::max(row1, row2)};
    // Every merge touching the range is removed whole, even where it reaches outside.
    if (std::erase_if(s->Merges, [&](const CellRange &m) { return m.intersects(range); }) == 0)
        return false;
    changed();
    return true;
}

CellRange Workbook::MergedRange(int col, int row, int sheet) const
{
    // Gives the first merge holding the cell, or the single cell itself.
    if (const Sheet *s = sheetAt(sheet))
        for (const CellRange &m : s->Merges)
            if (m.contains(col, row))
                return m;
    return CellRange{col, row, col, row};
}

bool Workbook::IsMerged(int col, int row, int sheet) const { return !MergedRange(col, row, sheet).isSingleCell(); }

// ---- copy and paste

RangeCopy Workbook::CopyRange(int col1, int row1, int col2, int row2, int sheet) const
{
    RangeCopy copy;
    const Sheet *s = sheetAt(sheet);
    if (!s)
        return copy;
    const CellRange range{std::min(col1, col2), std::min(row1, row2), std::max(col1, col2), std::max(row1, row2)};
    copy.Width = range.width();
    copy.Height = range.height();
    // Items hold positions relative to the top-left counting from 0, while merges are stored
    // counting from 1; PasteRange adds both back the same way.
    for (auto r = s->Rows.lower_bound(range.Row1); r != s->Rows.end() && r->first <= range.Row2; ++r)
        for (auto c = findColumn(r->second, range.Col1); c != r->second.end() && c->Column <= range.Col2; ++c) {
            RangeCopy::Item item;
            item.Col = c->Column - range.Col1;
            item.Row = r->first - range.Row1;
            item.Value = *c;
            item.Format = m_formats[c->Format];
            // Font names and colour values are stored instead of palette indices, so the copy can
            // be pasted into a workbook with other palettes.
            item.FontName = FontName(item.Format.Font);
            item.BackColor = Color(item.Format.BackColor);
            item.TextColor = Color(item.Format.TextColor);
            if (c->Extra && c->Extra->Picture >= 0)
                item.Picture = Image(c->Extra->Picture);
            copy.Items.push_back(std::move(item));
        }
    // Only merges wholly inside the range are copied.
    for (const CellRange &m : s->Merges)
        if (range.containsRange(m))
            copy.Merges.push_back(
                {m.Col1 - range.Col1 + 1, m.Row1 - range.Row1 + 1, m.Col2 - range.Col1 + 1, m.Row2 - range.Row1 + 1});
    return copy;
}

bool Workbook::PasteRange(const RangeCopy &copy, int col, int row, int sheet)
{
    Sheet *s = sheetFor(sheet);
    if (!s || copy.Width <= 0 || !inRange(col, row, sheet))
        return false;
    // The target is cut at the sheet's edges; items and merges that fall outside are dropped.
    const CellRange target{
        col, row, std::min(s->ColumnCount, col + copy.Width - 1), std::min(s->RowCount, row + copy.Height - 1)};
    // Every merge touching the target is removed and every cell in it cleared before the copy is
    // written.
    std::erase_if(s->Merges, [&](const CellRange &m) { return m.intersects(target); });
    for (auto r = s->Rows.lower_bound(target.Row1); r != s->Rows.end() && r->first <= target.Row2;) {
        r->second.erase(findColumn(r->second, target.Col1), findColumn(r->second, target.Col2 + 1));
        r = r->second.empty() ? s->Rows.erase(r) : std::next(r);
    }
    for (const RangeCopy::Item &item : copy.Items) {
        if (!target.contains(col + item.Col, row + item.Row))
            continue;
        CellFormat f = item.Format;
        // Fonts and colours are looked up in this workbook's palettes and added when new; a font
        // that cannot be added falls back to font 0.
        f.Font = std::int16_t(std::max(0, FontIndex(item.FontName, true)));
        f.BackColor = item.BackColor ? ColorIndex(*item.BackColor, true) : -1;
        f.TextColor = item.TextColor ? ColorIndex(*item.TextColor, true) : -1;
        Cell *c = cellFor(col + item.Col, row + item.Row, sheet);
        // Value carries the source column, so the target column is put back after the assignment.
        const int column = c->Column;
        *c = item.Value;
        c->Column = column;
        c->Format = intern(f);
        if (c->Extra && c->Extra->Picture >= 0)
            c->Extra->Picture = AddImage(item.Picture);
    }
    for (const CellRange &m : copy.Merges) {
        const CellRange placed{m.Col1 + col - 1, m.Row1 + row - 1, m.Col2 + col - 1, m.Row2 + row - 1};
        if (target.containsRange(placed))
            s->Merges.push_back(placed);
    }
    changed();
    return true;
}

// ---- print settings

void Workbook::SetPrint(const PrintSettings &settings)
{
    m_print = settings;
    changed();
}

void Workbook::SetPaperOrientation(int orientation)
{
    // Any value but 1 means portrait.
    m_print.Orientation = orientation == 1 ? 1 : 0;
    changed();
}

void Workbook::SetPrintScope(int scope)
{
    // Any value but 0 becomes 1.
    m_print.Scope = scope == 0 ? 0 : 1;
    changed();
}

// Landscape swaps the stored paper sides, so width and height here are as printed.
int Workbook::PaperWidth() const { return m_print.Orientation == 1 ? m_print.PaperHeight : m_print.PaperWidth; }

int Workbook::PaperHeight() const { return m_print.Orientation == 1 ? m_print.PaperWidth : m_print.PaperHeight; }

} // namespace sheet
