#include "rtl/CellJournal.h"

#include <algorithm>
#include <utility>


CellJournal::LooseCell CellJournal::take(CellStore &from, int column, int row)
{
    LooseCell cell;
    cell.code = from.codes_[from.indexOf(column, row)];
    if (cell.code == CellStore::Wide)
        cell.wide = from.wide_[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
    if (cell.code == CellStore::Text) {
        cell.text = from.textAt(column, row);
        from.dropText(column, row);
    }
    return cell;
}

void CellJournal::put(CellStore &into, int column, int row, LooseCell cell)
{
    into.codes_[into.indexOf(column, row)] = cell.code;
    if (cell.code == CellStore::Wide)
        into.wideColumn(column)[static_cast<std::size_t>(row)] = cell.wide;
    if (cell.code == CellStore::Text)
        into.putText(column, row, std::move(cell.text));
}

void CellJournal::keep(const CellStore &store, QRect area)
{
    if (area.isEmpty())
        return;
    const bool fresh = !box_.intersects(area);
    makeRoom(area, store);
    box_ |= area;
    if (fresh) {
        keepNew(store, area);
        return;
    }
    for (int column = area.left(); column <= area.right(); ++column) {
        for (int row = area.top(); row <= area.bottom(); ++row) {
            const std::size_t cell = saved_.indexOf(column - origin_.x(), row - origin_.y());
            if (saved_.codes_[cell] == CellStore::Unkept)
                saved_.copyCell(column - origin_.x(), row - origin_.y(), store, column, row);
        }
    }
}

// Nothing of the area is kept yet: its codes are copied a column at a time.
void CellJournal::keepNew(const CellStore &store, QRect area)
{
    for (int column = area.left(); column <= area.right(); ++column) {
        const int into = column - origin_.x();
        const int top = area.top() - origin_.y();
        CellStore::Code *codes = saved_.codes_.data() + saved_.indexOf(into, top);
        const int covered = column < store.columns_ ? std::clamp(store.rows_ - area.top(), 0, area.height()) : 0;
        std::fill(codes + covered, codes + area.height(), CellStore::Empty);
        if (covered == 0)
            continue;
        const CellStore::Code *from = store.codes_.data() + store.indexOf(column, area.top());
        std::copy_n(from, covered, codes);
        const auto &wide = store.wide_[static_cast<std::size_t>(column)];
        if (!wide.empty() && std::find(from, from + covered, CellStore::Wide) != from + covered)
            std::copy_n(wide.begin() + area.top(), covered, saved_.wideColumn(into).begin() + top);
        if (std::find(from, from + covered, CellStore::Shared) != from + covered)
            saved_.share(into, store.shared_[static_cast<std::size_t>(column)], top, top + covered - 1);
        if (store.texts_.empty())
            continue;
        for (int row = 0; row < covered; ++row)
            if (from[row] == CellStore::Text)
                saved_.putText(into, top + row, store.textAt(column, area.top() + row));
    }
}

void CellJournal::makeRoom(QRect area, const CellStore &store)
{
    const QRect now = room();
    if (now.contains(area))
        return;
    if (now.isEmpty()) {
        origin_ = area.topLeft();
        saved_.reserve(area.width(), area.height());
        return;
    }
    // Further columns alone: the columns' vector grows ahead by itself.
    if (area.left() >= now.left() && area.top() >= now.top() && area.bottom() <= now.bottom()) {
        saved_.reserve(std::max(area.right(), store.columns_ - 1) - origin_.x() + 1, now.height());
        return;
    }
    QRect grown = now | area;
    if (area.bottom() > now.bottom())
        grown.setHeight(std::max(grown.height(), 2 * now.height()));
    relocate(grown);
}

// Moves the kept cells into a store that covers `to`, which holds them all.
void CellJournal::relocate(QRect to)
{
    CellStore moved{CellStore::Unkept};
    moved.reserve(to.width(), to.height());
    const int top = box_.top() - origin_.y();
    for (int column = box_.left(); column <= box_.right(); ++column) {
        const int from = column - origin_.x();
        const int into = column - to.left();
        const int intoTop = box_.top() - to.top();
        std::copy_n(saved_.codes_.begin() + static_cast<std::ptrdiff_t>(saved_.indexOf(from, top)), box_.height(),
                    moved.codes_.begin() + static_cast<std::ptrdiff_t>(moved.indexOf(into, intoTop)));
        if (const auto &wide = saved_.wide_[static_cast<std::size_t>(from)]; !wide.empty())
            std::copy_n(wide.begin() + top, box_.height(), moved.wideColumn(into).begin() + intoTop);
        moved.shared_[static_cast<std::size_t>(into)] = saved_.shared_[static_cast<std::size_t>(from)];
    }
    for (auto &[key, text] : saved_.texts_) {
        const auto column = static_cast<int>(key >> 32U);
        const auto row = static_cast<int>(key & 0xffffffffU);
        moved.putText(column + origin_.x() - to.left(), row + origin_.y() - to.top(), std::move(text));
    }
    saved_ = std::move(moved);
    origin_ = to.topLeft();
}

void CellJournal::close()
{
    if (box_.isEmpty())
        saved_ = CellStore{CellStore::Unkept};
    else if (room() != box_)
        relocate(box_);
    saved_.codes_.shrink_to_fit();
    saved_.wide_.shrink_to_fit();
    dropIfAllEmpty();
    pack();
}

std::size_t CellJournal::bytes() const
{
    return saved_.bytes() + packed_.capacity() * sizeof(PackedText)
           + static_cast<std::size_t>(packedChars_.capacity()) * sizeof(QChar);
}

void CellJournal::pack()
{
    qsizetype characters = 0;
    for (const auto &[key, text] : saved_.texts_)
        characters += text.size();
    packed_.reserve(saved_.texts_.size());
    packedChars_.reserve(characters);
    for (const auto &[key, text] : saved_.texts_) {
        packed_.push_back({key, packedChars_.size(), text.size()});
        packedChars_ += text;
    }
    // Swapped out, not cleared: a cleared map keeps its buckets.
    decltype(saved_.texts_)().swap(saved_.texts_);
    saved_.textBytes_ = 0;
}

void CellJournal::unpack()
{
    for (const PackedText &text : packed_)
        saved_.putText(static_cast<int>(text.key >> 32U), static_cast<int>(text.key & 0xffffffffU),
                       packedChars_.sliced(text.from, text.size));
    std::vector<PackedText>().swap(packed_);
    packedChars_ = QString();
}

void CellJournal::dropIfAllEmpty()
{
    if (saved_.columns_ == 0 || !saved_.texts_.empty() || room() != box_)
        return;
    if (std::all_of(saved_.codes_.begin(), saved_.codes_.end(), [](CellStore::Code code) {
            return code == CellStore::Empty;
        }))
        saved_ = CellStore{CellStore::Unkept};
}

bool CellJournal::changes(const CellStore &store) const
{
    if (keptAllEmpty()) {
        const QRect covered = box_ & QRect(0, 0, store.columns_, store.rows_);
        return !covered.isEmpty() && !store.holdsNothingIn(covered);
    }
    for (int column = box_.left(); column <= box_.right(); ++column)
        if (columnChanges(store, column))
            return true;
    return false;
}

bool CellJournal::columnChanges(const CellStore &store, int column) const
{
    const int top = box_.top() - origin_.y();
    const int mine = column - origin_.x();
    const CellStore::Code *kept = saved_.codes_.data() + saved_.indexOf(mine, top);
    const int covered = column < store.columns_ ? std::clamp(store.rows_ - box_.top(), 0, box_.height()) : 0;
    const CellStore::Code *shown = covered > 0 ? store.codes_.data() + store.indexOf(column, box_.top()) : nullptr;
    // Branch-free over the codes, which the compiler runs many at a time.
    unsigned differs = 0;
    for (int row = 0; row < covered; ++row)
        differs |= static_cast<unsigned>(kept[row] != CellStore::Unkept) & static_cast<unsigned>(kept[row] != shown[row]);
    for (int row = covered; row < box_.height(); ++row)
        differs |= static_cast<unsigned>(kept[row] != CellStore::Unkept && kept[row] != CellStore::Empty);
    if (differs != 0)
        return true;
    const auto &keptWide = saved_.wide_[static_cast<std::size_t>(mine)];
    // Shared cells on both sides hold their columns' texts, compared once.
    const bool sharedDiffer = saved_.shared_[static_cast<std::size_t>(mine)]
                              != store.shared_[static_cast<std::size_t>(column)];
    for (int row = 0; row < covered; ++row) {
        const int at = box_.top() + row;
        const int keptRow = top + row;
        if (kept[row] == CellStore::Wide
            && keptWide[static_cast<std::size_t>(keptRow)]
                   != store.wide_[static_cast<std::size_t>(column)][static_cast<std::size_t>(at)])
            return true;
        if (kept[row] == CellStore::Shared && shown[row] == CellStore::Shared) {
            if (sharedDiffer)
                return true;
        } else if (CellStore::holdsText(kept[row]) && saved_.textAt(mine, keptRow) != store.textAt(column, at)) {
            return true;
        }
    }
    return false;
}

void CellJournal::exchange(CellStore &store)
{
    if (box_.isEmpty())
        return;
    unpack();
    if (keptAllEmpty()) {
        origin_ = box_.topLeft();
        saved_.reserve(box_.width(), box_.height());
        std::fill(saved_.codes_.begin(), saved_.codes_.end(), CellStore::Empty);
    }
    store.reserve(box_.right() + 1, box_.bottom() + 1);
    const bool texts = !saved_.texts_.empty() || !store.texts_.empty();
    for (int column = box_.left(); column <= box_.right(); ++column)
        exchangeColumn(store, column, texts);
    dropIfAllEmpty();
    pack();
}

void CellJournal::exchangeColumn(CellStore &store, int column, bool texts)
{
    const int top = box_.top() - origin_.y();
    const int mine = column - origin_.x();
    CellStore::Code *kept = saved_.codes_.data() + saved_.indexOf(mine, top);
    CellStore::Code *shown = store.codes_.data() + store.indexOf(column, box_.top());
    // Shared cells go along with their codes, and their column's text with
    // them: the store's that stay keep what they held as their own.
    const QString shownShared = store.shared_[static_cast<std::size_t>(column)];
    if (std::find(kept, kept + box_.height(), CellStore::Shared) != kept + box_.height()) {
        for (int row = 0; row < box_.height(); ++row)
            if (kept[row] == CellStore::Unkept && shown[row] == CellStore::Shared)
                store.ownShared(column, box_.top() + row);
        store.share(column, saved_.shared_[static_cast<std::size_t>(mine)], box_.top(), box_.bottom());
    }
    saved_.shared_[static_cast<std::size_t>(mine)] = shownShared;
    // Wide values go along with their codes, both sides having room for them.
    std::int32_t *keptWide = nullptr;
    std::int32_t *shownWide = nullptr;
    if (!saved_.wide_[static_cast<std::size_t>(mine)].empty() || !store.wide_[static_cast<std::size_t>(column)].empty()) {
        keptWide = saved_.wideColumn(mine).data() + top;
        shownWide = store.wideColumn(column).data() + box_.top();
    }
    for (int row = 0; row < box_.height(); ++row) {
        if (kept[row] == CellStore::Unkept)
            continue;
        if (texts && (kept[row] == CellStore::Text || shown[row] == CellStore::Text)) {
            LooseCell was = take(saved_, mine, top + row);
            put(saved_, mine, top + row, take(store, column, box_.top() + row));
            put(store, column, box_.top() + row, std::move(was));
            continue;
        }
        std::swap(kept[row], shown[row]);
        if (keptWide != nullptr)
            std::swap(keptWide[row], shownWide[row]);
    }
}
