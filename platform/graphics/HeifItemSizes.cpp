#include "graphics/HeifItemSizes.h"

#include <map>
#include <set>
#include <utility>

#include "graphics/Graphic.h"

namespace {

[[noreturn]] void Damaged() { throw EInvalidGraphic("damaged item boxes"); }

constexpr uint32_t FourCC(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint8_t(code[3]);
}

// Big-endian fields read from a run of bytes, never past its end.
class TBytes {
public:
    TBytes() = default;
    TBytes(const uint8_t* data, size_t size) : FData(data), FSize(size) {}

    uint64_t Read(int bytes)
    {
        if (size_t(bytes) > Left()) Damaged();
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value = value << 8 | FData[FAt++];
        return value;
    }
    void Skip(size_t bytes) { Take(bytes); }
    TBytes Take(size_t bytes)
    {
        if (bytes > Left()) Damaged();
        FAt += bytes;
        return TBytes(FData + FAt - bytes, bytes);
    }
    size_t Left() const { return FSize - FAt; }
    const uint8_t* Here() const { return FData + FAt; }

private:
    const uint8_t* FData = nullptr;
    size_t FSize = 0;
    size_t FAt = 0;
};

struct TBox {
    uint32_t Type;
    TBytes Content;
};

// The next box of a run of boxes.
TBox NextBox(TBytes& run)
{
    uint64_t size = run.Read(4);
    const uint32_t type = uint32_t(run.Read(4));
    uint64_t header = 8;
    if (size == 1) {
        size = run.Read(8);
        header = 16;
    } else if (size == 0) {
        size = run.Left() + header;
    }
    if (size < header || size - header > run.Left()) Damaged();
    return {type, run.Take(size_t(size - header))};
}

// The version of a full box, whose 24 bits of flags go to `flags`.
int FullBoxVersion(TBytes& content, uint32_t* flags = nullptr)
{
    const uint32_t word = uint32_t(content.Read(4));
    if (flags) *flags = word & 0xFFFFFF;
    return int(word >> 24);
}

struct TExtent {
    uint64_t Offset;
    uint64_t Length;  // 0: to the end of its source
};

struct TItem {
    uint32_t Type = 0;
    std::vector<uint32_t> Sources;     // 'dimg' references: tiles, overlaid images
    std::vector<uint32_t> Properties;  // indexes into TMeta::Properties
    int Construction = -1;             // none without a location
    uint64_t BaseOffset = 0;
    std::vector<TExtent> Extents;
};

struct TMeta {
    std::map<uint32_t, TItem> Items;
    std::multimap<uint32_t, uint32_t> AuxiliaryOf;  // image -> its 'auxl' items
    std::vector<TBox> Properties;                   // 1-based in ipma, 0 here
    TBytes Idat;
};

void ReadItemInfos(TBytes content, TMeta& meta)
{
    const int version = FullBoxVersion(content);
    content.Skip(version == 0 ? 2 : 4);
    while (content.Left()) {
        TBox entry = NextBox(content);
        if (entry.Type != FourCC("infe")) continue;
        const int entryVersion = FullBoxVersion(entry.Content);
        if (entryVersion < 2) continue;  // no item type
        const uint32_t id = uint32_t(entry.Content.Read(entryVersion == 2 ? 2 : 4));
        entry.Content.Skip(2);  // item_protection_index
        meta.Items[id].Type = uint32_t(entry.Content.Read(4));
    }
}

void ReadItemLocations(TBytes content, TMeta& meta)
{
    const int version = FullBoxVersion(content);
    if (version > 2) Damaged();
    const int sizes = int(content.Read(2));
    const int offsetSize = sizes >> 12, lengthSize = (sizes >> 8) & 15, baseSize = (sizes >> 4) & 15;
    const int indexSize = version == 0 ? 0 : sizes & 15;
    if (offsetSize > 8 || lengthSize > 8 || baseSize > 8 || indexSize > 8) Damaged();
    const uint64_t count = content.Read(version < 2 ? 2 : 4);
    for (uint64_t i = 0; i < count; ++i) {
        TItem& item = meta.Items[uint32_t(content.Read(version < 2 ? 2 : 4))];
        item.Construction = version == 0 ? 0 : int(content.Read(2) & 15);
        content.Skip(2);  // data_reference_index
        item.BaseOffset = content.Read(baseSize);
        const uint64_t extents = content.Read(2);
        // Extents of no bytes would let a small box claim millions.
        const size_t extentBytes = size_t(indexSize + offsetSize + lengthSize);
        if (extentBytes == 0 ? extents > 1 : extents > content.Left() / extentBytes) Damaged();
        item.Extents.clear();
        for (uint64_t e = 0; e < extents; ++e) {
            content.Skip(size_t(indexSize));
            const uint64_t offset = content.Read(offsetSize);
            item.Extents.push_back({offset, content.Read(lengthSize)});
        }
    }
}

void ReadItemReferences(TBytes content, TMeta& meta)
{
    const int idSize = FullBoxVersion(content) == 0 ? 2 : 4;
    while (content.Left()) {
        TBox reference = NextBox(content);
        const uint32_t from = uint32_t(reference.Content.Read(idSize));
        const uint64_t count = reference.Content.Read(2);
        for (uint64_t i = 0; i < count; ++i) {
            const uint32_t to = uint32_t(reference.Content.Read(idSize));
            if (reference.Type == FourCC("dimg")) meta.Items[from].Sources.push_back(to);
            if (reference.Type == FourCC("auxl")) meta.AuxiliaryOf.emplace(to, from);
        }
    }
}

void ReadItemProperties(TBytes content, TMeta& meta)
{
    while (content.Left()) {
        TBox box = NextBox(content);
        if (box.Type == FourCC("ipco")) {
            while (box.Content.Left()) meta.Properties.push_back(NextBox(box.Content));
        } else if (box.Type == FourCC("ipma")) {
            uint32_t flags = 0;
            const int version = FullBoxVersion(box.Content, &flags);
            const uint64_t count = box.Content.Read(4);
            for (uint64_t i = 0; i < count; ++i) {
                TItem& item = meta.Items[uint32_t(box.Content.Read(version < 1 ? 2 : 4))];
                const uint64_t associations = box.Content.Read(1);
                for (uint64_t a = 0; a < associations; ++a) {
                    const uint64_t index = (flags & 1) ? box.Content.Read(2) & 0x7FFF : box.Content.Read(1) & 0x7F;
                    if (index > 0) item.Properties.push_back(uint32_t(index - 1));
                }
            }
        }
    }
}

TMeta ReadMeta(const uint8_t* file, size_t size)
{
    TBytes top(file, size);
    while (top.Left()) {
        TBox box = NextBox(top);
        if (box.Type != FourCC("meta")) continue;
        TMeta meta;
        FullBoxVersion(box.Content);
        while (box.Content.Left()) {
            TBox child = NextBox(box.Content);
            if (child.Type == FourCC("iinf")) ReadItemInfos(child.Content, meta);
            if (child.Type == FourCC("iloc")) ReadItemLocations(child.Content, meta);
            if (child.Type == FourCC("iref")) ReadItemReferences(child.Content, meta);
            if (child.Type == FourCC("iprp")) ReadItemProperties(child.Content, meta);
            if (child.Type == FourCC("idat")) meta.Idat = child.Content;
        }
        return meta;
    }
    Damaged();
}

// The item's bytes, its extents one after another. libheif gathers them
// the same way; together they may not pass the size of the file.
std::vector<uint8_t> ItemData(const TMeta& meta, const TItem& item, const uint8_t* file, size_t size)
{
    TBytes source;
    if (item.Construction == 0) source = TBytes(file, size);
    if (item.Construction == 1) source = meta.Idat;
    std::vector<uint8_t> data;
    if (item.Construction != 0 && item.Construction != 1) return data;  // libheif reads no others
    for (const TExtent& extent : item.Extents) {
        TBytes from = source;
        if (extent.Offset > UINT64_MAX - item.BaseOffset || item.BaseOffset + extent.Offset > from.Left()) Damaged();
        from.Skip(size_t(item.BaseOffset + extent.Offset));
        const uint64_t length = extent.Length == 0 ? from.Left() : extent.Length;
        if (length > from.Left() || length > size - data.size()) Damaged();
        data.insert(data.end(), from.Here(), from.Here() + length);
    }
    return data;
}

// The SPS of the hvcC box's arrays of NAL units.
void AddHevcConfigurationSizes(TBytes hvcC, std::vector<TPictureSize>& sizes)
{
    hvcC.Skip(22);
    const uint64_t arrays = hvcC.Read(1);
    for (uint64_t a = 0; a < arrays; ++a) {
        hvcC.Skip(1);  // NAL_unit_type
        const uint64_t units = hvcC.Read(2);
        for (uint64_t u = 0; u < units; ++u) {
            TBytes unit = hvcC.Take(size_t(hvcC.Read(2)));
            if (auto picture = HevcSpsPictureSize(unit.Here(), unit.Left())) sizes.push_back(*picture);
        }
    }
}

// The SPS among the item's NAL units, each after a 4-byte length as
// libheif's HEVC decoder reads them. Where the lengths stop making sense the
// decoder gives up before decoding, and so does the search.
void AddHevcDataSizes(const std::vector<uint8_t>& data, std::vector<TPictureSize>& sizes)
{
    TBytes units(data.data(), data.size());
    while (units.Left() >= 4) {
        const uint64_t length = units.Read(4);
        if (length > units.Left()) return;
        TBytes unit = units.Take(size_t(length));
        if (auto picture = HevcSpsPictureSize(unit.Here(), unit.Left())) sizes.push_back(*picture);
    }
}

void AddAv1Sizes(const uint8_t* obus, size_t size, std::vector<TPictureSize>& sizes)
{
    for (const TPictureSize& frame : Av1MaxFrameSizes(obus, size)) sizes.push_back(frame);
}

// The output size of a grid or the canvas of an overlay, from its data.
TPictureSize CanvasSize(uint32_t type, const std::vector<uint8_t>& data)
{
    TBytes fields(data.data(), data.size());
    fields.Skip(1);  // version
    const int fieldSize = (fields.Read(1) & 1) ? 4 : 2;
    fields.Skip(type == FourCC("grid") ? 2 : 4 * 2);  // rows and columns; the fill colour
    const int64_t width = int64_t(fields.Read(fieldSize));
    return {width, int64_t(fields.Read(fieldSize))};
}

class TSizeCollector {
public:
    TSizeCollector(const uint8_t* file, size_t size) : FFile(file), FSize(size), FMeta(ReadMeta(file, size)) {}

    void Add(uint32_t id, int depth)
    {
        // libheif decodes a grid's tiles or an overlay's images one level
        // down; anything deeper is refused.
        constexpr int MaxDepth = 8;
        if (depth > MaxDepth) Damaged();
        if (!FSeen.insert(id).second) return;
        const auto found = FMeta.Items.find(id);
        if (found == FMeta.Items.end()) return;
        const TItem& item = found->second;
        AddItem(item);
        for (uint32_t source : item.Sources) Add(source, depth + 1);
        const auto auxiliary = FMeta.AuxiliaryOf.equal_range(id);
        for (auto it = auxiliary.first; it != auxiliary.second; ++it) Add(it->second, depth + 1);
    }

    std::vector<TPictureSize> Sizes;

private:
    void AddItem(const TItem& item)
    {
        for (uint32_t index : item.Properties) {
            if (index >= FMeta.Properties.size()) Damaged();
            const std::vector<TPictureSize>& sizes = PropertySizes(index, item.Type);
            Sizes.insert(Sizes.end(), sizes.begin(), sizes.end());
        }
        if (item.Type == FourCC("hvc1")) AddHevcDataSizes(ItemData(FMeta, item, FFile, FSize), Sizes);
        if (item.Type == FourCC("av01")) {
            const std::vector<uint8_t> data = ItemData(FMeta, item, FFile, FSize);
            AddAv1Sizes(data.data(), data.size(), Sizes);
        }
        if (item.Type == FourCC("grid") || item.Type == FourCC("iovl"))
            Sizes.push_back(CanvasSize(item.Type, ItemData(FMeta, item, FFile, FSize)));
    }

    // The sizes a property claims for an item of the type, read once
    // however many items (the tiles of a grid) share it.
    const std::vector<TPictureSize>& PropertySizes(uint32_t index, uint32_t itemType)
    {
        const auto known = FPropertySizes.find({index, itemType});
        if (known != FPropertySizes.end()) return known->second;
        std::vector<TPictureSize>& sizes = FPropertySizes[{index, itemType}];
        TBox property = FMeta.Properties[index];
        if (property.Type == FourCC("ispe")) {
            FullBoxVersion(property.Content);
            const int64_t width = int64_t(property.Content.Read(4));
            sizes.push_back({width, int64_t(property.Content.Read(4))});
        } else if (property.Type == FourCC("hvcC") && itemType == FourCC("hvc1")) {
            AddHevcConfigurationSizes(property.Content, sizes);
        } else if (property.Type == FourCC("av1C") && itemType == FourCC("av01")) {
            property.Content.Skip(4);
            AddAv1Sizes(property.Content.Here(), property.Content.Left(), sizes);
        }
        return sizes;
    }

    const uint8_t* FFile;
    size_t FSize;
    TMeta FMeta;
    std::set<uint32_t> FSeen;
    std::map<std::pair<uint32_t, uint32_t>, std::vector<TPictureSize>> FPropertySizes;
};

}  // namespace

std::vector<TPictureSize> HeifDecodingSizes(const uint8_t* file, size_t size, uint32_t item)
{
    TSizeCollector collector(file, size);
    collector.Add(item, 0);
    return collector.Sizes;
}
