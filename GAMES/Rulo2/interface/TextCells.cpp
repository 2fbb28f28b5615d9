/*
 * Formats label-and-value text rows. Cells are reference counted: a row adds a reference in Append
 * and releases every cell in its destructor. The Add helpers copy the given cell to the heap
 * first. Format pads each cell to one shared width and appends the separator after every cell, the
 * last included.
 */
#include "GAMES/Rulo2/interface/TextCells.h"

#include <algorithm>
#include <string>

#include "GAMES/Rulo2/interface/CTextTree.h"
#include "platform/crt/Crt.h"

namespace {

sString LabelOf(const char* key)
{
    const char* text = key ? GetDisplayText(key) : nullptr;
    // A null key or a missing display text still gives the label ":".
    sString label(text ? text : "");
    label.append(":");
    return label;
}

} // namespace

sString CTextCell::Format(int32_t) const
{
    return sString();
}

sString CPlainTextCell::Format(int32_t) const
{
    return text;
}

CKeyTextCell::CKeyTextCell(const char* key, const sString& valueText, const sString& unitText,
                           char fillCharacter)
    : label(LabelOf(key)), value(valueText), unit(unitText)
{
    fill = fillCharacter;
}

CKeyTextCell::CKeyTextCell(const char* key, float number, const sString& unitText, char fillCharacter)
    : label(LabelOf(key)), value(crt::Format("%0.f", double(number)).c_str()), unit(unitText)
{
    fill = fillCharacter;
}

sString CKeyTextCell::Format(int32_t width) const
{
    const std::string right = std::string(value.c_str()) + unit.c_str();
    const int32_t used = label.length + int32_t(right.size());
    std::string out(label.c_str());
    // Without room for fill, label, value and unit are joined and cut to width: "Speed:" with
    // "120" and "%" uses 10, so width 8 gives "Speed:12" and width 12 gives "Speed:  120%".
    if (width <= used) {
        out += right;
        out.resize(size_t(std::max(width, 0)));
    } else {
        // The fill is the cell's own, set by its constructor, not the row's.
        out.append(size_t(width - used), fill);
        out += right;
    }
    return sString(out.c_str());
}

CNumberCell::CNumberCell(const char* key, float number, char fillCharacter)
    : CKeyTextCell(key, number, sString("%"), fillCharacter)
{
}

CTextRow::~CTextRow()
{
    // Cells are released in the reverse of the order they were appended.
    for (size_t i = cells.size(); i-- > 0;)
        cells[i]->Release();
}

void CTextRow::Append(CTextCell* cell)
{
    if (!cell)
        return;
    cell->AddRef();
    cells.push_back(cell);
}

namespace {

// Appends a new cell: the row keeps the only reference.
template <typename Cell>
void AppendNew(CTextRow& row, Cell* cell)
{
    row.Append(cell);
    cell->Release();
}

} // namespace

void CTextRow::AddCell(const CKeyTextCell& cell)
{
    AppendNew(*this, new CKeyTextCell(cell));
}

void CTextRow::AddNumberCell(const CNumberCell& cell)
{
    AppendNew(*this, new CNumberCell(cell));
}

void CTextRow::AddBlank()
{
    AppendNew(*this, new CBlankCell());
}

sString CTextRow::Format() const
{
    int32_t width = 0;
    // The width comes from the second cell on, so a longer first cell is cut by its own Format; a
    // blank cell counts 1 and formats empty whatever the width.
    for (size_t i = 1; i < cells.size(); ++i)
        width = std::max(width, cells[i]->NaturalLength());
    sString out;
    for (const CTextCell* cell : cells) {
        out.append(cell->Format(width).c_str());
        out.append(separator.c_str());
    }
    return out;
}
