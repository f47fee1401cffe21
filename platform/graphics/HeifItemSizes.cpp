#include "graphics/HeifItemSizes.h"

#include <map>
#include <set>
#include <utility>

#include "base/ByteCursor.h"
#include "base/Exceptions.h"
#include "graphics/Graphic.h"

namespace {

[[noreturn]] void Damaged() { throw EInvalidGraphic("damaged item boxes"); }

constexpr uint32_t FourCC(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint8_t(code[3]);
}

// A big-endian field of 0 to 8 bytes, as the boxes size some of theirs.
uint64_t Field(TByteCursor& bytes, int size)
{
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | bytes.U8();
    return value;
}

struct TBox {
    uint32_t Type;
    TByteCursor Content;
};

// The next box of a run of boxes.
TBox NextBox(TByteCursor& run)
{
    uint64_t size = run.U32BE();
    const uint32_t type = run.U32BE();
    uint64_t header = 8;
    if (size == 1) {
        size = Field(run, 8);
        header = 16;
    } else if (size == 0) {
        size = run.Remaining() + header;
    }
    if (size < header) Damaged();
    return {type, run.Take(size - header)};
}

// The version of a full box, whose 24 bits of flags go to `flags`.
int FullBoxVersion(TByteCursor& content, uint32_t* flags = nullptr)
{
    const uint32_t word = content.U32BE();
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
    TByteCursor Idat;
};

void ReadItemInfos(TByteCursor content, TMeta& meta)
{
    const int version = FullBoxVersion(content);
    content.Skip(version == 0 ? 2 : 4);
    while (content.Remaining()) {
        TBox entry = NextBox(content);
        if (entry.Type != FourCC("infe")) continue;
        const int entryVersion = FullBoxVersion(entry.Content);
        if (entryVersion < 2) continue;  // no item type
        const uint32_t id = uint32_t(Field(entry.Content, entryVersion == 2 ? 2 : 4));
        entry.Content.Skip(2);  // item_protection_index
        meta.Items[id].Type = entry.Content.U32BE();
    }
}

void ReadItemLocations(TByteCursor content, TMeta& meta)
{
    const int version = FullBoxVersion(content);
    if (version > 2) Damaged();
    const int sizes = content.U16BE();
    const int offsetSize = sizes >> 12, lengthSize = (sizes >> 8) & 15, baseSize = (sizes >> 4) & 15;
    const int indexSize = version == 0 ? 0 : sizes & 15;
    if (offsetSize > 8 || lengthSize > 8 || baseSize > 8 || indexSize > 8) Damaged();
    const int idSize = version < 2 ? 2 : 4;  // of item_count and item_ID alike
    const uint64_t count = Field(content, idSize);
    for (uint64_t i = 0; i < count; ++i) {
        TItem& item = meta.Items[uint32_t(Field(content, idSize))];
        item.Construction = version == 0 ? 0 : content.U16BE() & 15;
        content.Skip(2);  // data_reference_index
        item.BaseOffset = Field(content, baseSize);
        const uint64_t extents = content.U16BE();
        // Extents of no bytes would let a small box claim millions.
        const size_t extentBytes = size_t(indexSize + offsetSize + lengthSize);
        if (extentBytes == 0 ? extents > 1 : extents > content.Remaining() / extentBytes) Damaged();
        item.Extents.clear();
        for (uint64_t e = 0; e < extents; ++e) {
            content.Skip(size_t(indexSize));
            const uint64_t offset = Field(content, offsetSize);
            item.Extents.push_back({offset, Field(content, lengthSize)});
        }
    }
}

void ReadItemReferences(TByteCursor content, TMeta& meta)
{
    const int idSize = FullBoxVersion(content) == 0 ? 2 : 4;
    while (content.Remaining()) {
        TBox reference = NextBox(content);
        const uint32_t from = uint32_t(Field(reference.Content, idSize));
        const uint64_t count = reference.Content.U16BE();
        for (uint64_t i = 0; i < count; ++i) {
            const uint32_t to = uint32_t(Field(reference.Content, idSize));
            if (reference.Type == FourCC("dimg")) meta.Items[from].Sources.push_back(to);
            if (reference.Type == FourCC("auxl")) meta.AuxiliaryOf.emplace(to, from);
        }
    }
}

void ReadItemProperties(TByteCursor content, TMeta& meta)
{
    while (content.Remaining()) {
        TBox box = NextBox(content);
        if (box.Type == FourCC("ipco")) {
            while (box.Content.Remaining()) meta.Properties.push_back(NextBox(box.Content));
        } else if (box.Type == FourCC("ipma")) {
            uint32_t flags = 0;
            const int version = FullBoxVersion(box.Content, &flags);
            const uint64_t count = box.Content.U32BE();
            for (uint64_t i = 0; i < count; ++i) {
                TItem& item = meta.Items[uint32_t(Field(box.Content, version < 1 ? 2 : 4))];
                const uint64_t associations = box.Content.U8();
                for (uint64_t a = 0; a < associations; ++a) {
                    const uint64_t index = (flags & 1) ? box.Content.U16BE() & 0x7FFF : box.Content.U8() & 0x7F;
                    if (index > 0) item.Properties.push_back(uint32_t(index - 1));
                }
            }
        }
    }
}

TMeta ReadMeta(const uint8_t* file, size_t size)
{
    TByteCursor top(file, size);
    while (top.Remaining()) {
        TBox box = NextBox(top);
        if (box.Type != FourCC("meta")) continue;
        TMeta meta;
        FullBoxVersion(box.Content);
        while (box.Content.Remaining()) {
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
    TByteCursor source;
    if (item.Construction == 0) source = TByteCursor(file, size);
    if (item.Construction == 1) source = meta.Idat;
    std::vector<uint8_t> data;
    if (item.Construction != 0 && item.Construction != 1) return data;  // libheif reads no others
    for (const TExtent& extent : item.Extents) {
        TByteCursor from = source;
        if (extent.Offset > UINT64_MAX - item.BaseOffset) Damaged();
        from.Seek(item.BaseOffset + extent.Offset);
        const TByteCursor bytes = from.Take(extent.Length == 0 ? from.Remaining() : extent.Length);
        if (bytes.Size() > size - data.size()) Damaged();
        data.insert(data.end(), bytes.Here(), bytes.Here() + bytes.Size());
    }
    return data;
}

// The SPS of the hvcC box's arrays of NAL units.
void AddHevcConfigurationSizes(TByteCursor hvcC, std::vector<TPictureSize>& sizes)
{
    hvcC.Skip(22);
    const uint64_t arrays = hvcC.U8();
    for (uint64_t a = 0; a < arrays; ++a) {
        hvcC.Skip(1);  // NAL_unit_type
        const uint64_t units = hvcC.U16BE();
        for (uint64_t u = 0; u < units; ++u) {
            const TByteCursor unit = hvcC.Take(hvcC.U16BE());
            if (auto picture = HevcSpsPictureSize(unit.Here(), unit.Size())) sizes.push_back(*picture);
        }
    }
}

// The SPS among the item's NAL units, each after a 4-byte length as
// libheif's HEVC decoder reads them. Where the lengths stop making sense the
// decoder gives up before decoding, and so does the search.
void AddHevcDataSizes(const std::vector<uint8_t>& data, std::vector<TPictureSize>& sizes)
{
    TByteCursor units(data);
    while (units.Remaining() >= 4) {
        const uint64_t length = units.U32BE();
        if (length > units.Remaining()) return;
        const TByteCursor unit = units.Take(length);
        if (auto picture = HevcSpsPictureSize(unit.Here(), unit.Size())) sizes.push_back(*picture);
    }
}

void AddAv1Sizes(const uint8_t* obus, size_t size, std::vector<TPictureSize>& sizes)
{
    for (const TPictureSize& frame : Av1MaxFrameSizes(obus, size)) sizes.push_back(frame);
}

// The output size of a grid or the canvas of an overlay, from its data.
TPictureSize CanvasSize(uint32_t type, const std::vector<uint8_t>& data)
{
    TByteCursor fields(data);
    fields.Skip(1);  // version
    const int fieldSize = (fields.U8() & 1) ? 4 : 2;
    fields.Skip(type == FourCC("grid") ? 2 : 4 * 2);  // rows and columns; the fill colour
    const int64_t width = int64_t(Field(fields, fieldSize));
    return {width, int64_t(Field(fields, fieldSize))};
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
            const int64_t width = int64_t(property.Content.U32BE());
            sizes.push_back({width, int64_t(property.Content.U32BE())});
        } else if (property.Type == FourCC("hvcC") && itemType == FourCC("hvc1")) {
            AddHevcConfigurationSizes(property.Content, sizes);
        } else if (property.Type == FourCC("av1C") && itemType == FourCC("av01")) {
            property.Content.Skip(4);
            AddAv1Sizes(property.Content.Here(), property.Content.Remaining(), sizes);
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
    try {
        TSizeCollector collector(file, size);
        collector.Add(item, 0);
        return collector.Sizes;
    } catch (const EReadError&) {
        Damaged();  // a box or field that runs past the bytes around it
    }
}
