// The profiles of RFC 2301: which one a document has, and what it expects of an image.
#include <algorithm>
#include <array>
#include <span>

#include "iolayer/src/tfx/tfxread.h"
#include "iolayer/src/tiff/description.h"

namespace mrc {
namespace {

using enum IoResult;
using tiff::Photometric;

// Derives a document's class and profile from its first page, and then measures images against
// that profile. The tag value picks a row of kClasses, and shared data or an unusual resolution
// move the class on through the row's other columns. TFX_ClassifyPage stores the outcome in
// document.profile, which tfxBuildImageInfo and tfxCheckCompression consult, so their verdicts
// follow the new profile only once it has run. A primary image is compared with the tables of
// resolutions and widths, any other image with the page that holds it.
struct ClassRow {
  IoDocType pageClass;
  ProfileClass profile;
  uint32_t faxProfile;  // The tag's value that announces it.
  // What the class becomes with shared data, and at an unusual resolution; kNone if it cannot.
  IoDocType withSharedData;
  IoDocType atAnyDpi;
};

// The last four rows leave faxProfile at 0 because no tag value announces them; they are reached
// through the atAnyDpi column.
constexpr auto kClasses = [] {
  using enum IoDocType;
  using P = ProfileClass;
  return std::to_array<ClassRow>({
      {kProfileS, P::kS, 1, kSharedBilevel, kNone},
      {kProfileF, P::kF, 2, kSharedBilevel, kProfileFAnyDpi},
      {kProfileJ, P::kJ, 3, kNone, kNone},
      {kProfileC, P::kC, 4, kSharedLayered, kProfileCAnyDpi},
      {kProfileL, P::kL, 5, kNone, kNone},
      {kTiffFx, P::kM, 6, kSharedLayered, kProfileMAnyDpi},
      {kSharedBilevel, P::kSharedBilevel, 7, kSharedBilevel, kSharedAnyDpi},
      {kSharedLayered, P::kSharedLayered, 255, kSharedLayered, kSharedAnyDpi},
      {kProfileFAnyDpi, P::kFAnyDpi},
      {kProfileCAnyDpi, P::kCAnyDpi},
      {kProfileMAnyDpi, P::kMAnyDpi},
      {kSharedAnyDpi, P::kSharedAnyDpi},
  });
}();

const ClassRow& rowOf(IoDocType pageClass) {
  // The search result is dereferenced unchecked, so pageClass must have a row. kNone has none:
  // TFX_ClassifyPage returns before looking it up, and refine refuses to store it.
  return *std::ranges::find(kClasses, pageClass, &ClassRow::pageClass);
}

IoDocType announcedClass(const TfxPage& page) {
  const uint32_t faxProfile = page.primary.tags.faxProfile.value_or(0);
  const auto* row = std::ranges::find(kClasses, faxProfile, &ClassRow::faxProfile);
  // A missing tag reads as 0, which would otherwise match the rows that have no tag value of their
  // own.
  const bool known = faxProfile != 0 && row != kClasses.end();
  const IoDocType announced = known ? row->pageClass : IoDocType::kProfileF;
  const bool layered = page.layerCounts.size() > 1 && !page.images.empty();
  // Real layers outweigh the tag: a page announcing 4 (kProfileC) that has several layers and
  // further images becomes kTiffFx, while one announcing 255 stays kSharedLayered.
  return layered && announced != IoDocType::kSharedLayered ? IoDocType::kTiffFx : announced;
}

// The column is a pointer to member, so one function serves both refinements. On kInternalError
// pageClass keeps the class it had.
IoResult refine(IoDocType& pageClass, IoDocType ClassRow::*column) {
  const IoDocType refined = rowOf(pageClass).*column;
  if (refined == IoDocType::kNone) return kInternalError;
  pageClass = refined;
  return kOk;
}

// Any other horizontal resolution makes a page's class one of any resolution.
constexpr uint32_t kUsualDpi[] = {200, 300, 400};
constexpr IoDpi kMinimalDpi[] = {{200, 100}, {204, 98}, {200, 200}, {204, 196}};
constexpr IoDpi kBilevelDpi[] = {{200, 100}, {204, 98},   {200, 200},  {204, 196}, {204, 391},
                                 {300, 300}, {300, 600},  {408, 391},  {400, 400}, {400, 800},
                                 {600, 600}, {600, 1200}, {1200, 1200}};
constexpr IoDpi kColorDpi[] = {{100, 100}, {200, 200}, {204, 196},  {300, 300},
                               {400, 400}, {600, 600}, {1200, 1200}};

struct StandardWidths {
  uint32_t dpi;
  std::array<int32_t, 3> widths;  // A4, B4 and A3.
};

constexpr int32_t kMinimalWidth = 1728;
// Searched by horizontal resolution alone. Each x in kBilevelDpi and kColorDpi needs a row here,
// because hasStandardFormat dereferences what it finds.
constexpr StandardWidths kWidths[] = {
    {100, {864, 1024, 1216}},  {200, {1728, 2048, 2432}},     {204, {1728, 2048, 2432}},
    {300, {2592, 3072, 3648}}, {400, {3456, 4096, 4864}},     {408, {3456, 4096, 4864}},
    {600, {5184, 6144, 7296}}, {1200, {10363, 12288, 14592}},
};

bool contains(const auto& values, auto value) {
  return std::ranges::find(values, value) != std::end(values);
}

bool hasStandardFormat(const TfxImageDesc& desc, ProfileClass profile) {
  using enum ProfileClass;
  const IoDpi dpi = desc.resolution;
  // The comparison relies on the any-resolution profiles standing at the end of ProfileClass; a
  // profile added after kFAnyDpi would be exempt from these checks too.
  if (profile == kNone || profile >= kFAnyDpi) return true;
  if (profile == kS) return contains(kMinimalDpi, dpi) && desc.size.width == kMinimalWidth;

  const bool bilevel = profile == kF || profile == kJ || profile == kSharedBilevel;
  // Resolutions must match as pairs: 300 by 600 passes for a bilevel profile but not for a colour
  // one. Passing also guarantees that the width lookup below finds a row.
  if (!(bilevel ? contains(kBilevelDpi, dpi) : contains(kColorDpi, dpi))) return false;
  // These two have a resolution for which they have no width.
  if ((profile == kL && dpi.x == 100) || (profile == kJ && dpi.x == 408)) return false;
  return contains(std::ranges::find(kWidths, dpi.x, &StandardWidths::dpi)->widths, desc.size.width);
}

bool restrictsImages(ProfileClass profile) {
  return !contains(std::array{ProfileClass::kNone, ProfileClass::kJ, ProfileClass::kL}, profile);
}

bool allowsType(ProfileClass profile, IoImageType type) {
  using enum IoImageType;
  // Bitonal images are refused by kC alone; kCAnyDpi takes them.
  if (type == kBitonal) return profile != ProfileClass::kC;
  const bool allowsTones =
      profile == ProfileClass::kC || profile == ProfileClass::kCAnyDpi || isLayered(profile);
  return allowsTones && contains(std::array{kGray4, kGray8, kPalette8, kColor8}, type);
}

// An interpretation that the profile does not have gives way to its usual one.
IoResult settlePhotometric(TfxImageDesc& desc, ProfileClass profile) {
  using enum ProfileClass;
  using enum Photometric;
  Photometric& photometric = desc.photometric;
  if (desc.type == IoImageType::kBitonal) {
    // Outside kS a stored kBlackIsZero is kept. This alters the description only:
    // tfxDecompressStrip takes the interpretation from the tags.
    if (profile == kS || photometric != kBlackIsZero) photometric = kWhiteIsZero;
    return kOk;
  }

  const bool otherColorSpace = contains(std::array{kYCbCr, kCieLab, kIccLab}, photometric);
  // Below kFAnyDpi these three colour spaces are reported and left as they are; whatever gets past
  // this line in such a profile ends up as kItuLab.
  if (profile < kFAnyDpi && otherColorSpace) return kOutsideProfile;
  const bool kept = profile == kCAnyDpi
                        ? otherColorSpace || photometric == kRgb || photometric == kSeparated
                        : otherColorSpace && photometric != kCieLab;
  if (!kept) photometric = kItuLab;
  return kOk;
}

// The image stays coded at its stored width; only what is delivered becomes narrower.
void cropToPage(TfxImageDesc& desc, const TfxImageDesc& page) {
  const int64_t dpi = desc.resolution.x;
  const int64_t pageDpi = page.resolution.x;
  const int64_t room = page.size.width - desc.position.x;
  // Maps the last column to page pixels and stops if it falls on the page. The operands are 64
  // bits wide, so the product of width and resolution does not overflow.
  if ((desc.size.width - 1) * pageDpi / dpi < room) return;
  // On a page 1728 wide at 200 dpi, an image at x 0 and 400 dpi keeps ceil(1728 * 400 / 200) =
  // 3456 columns, and one at 100 dpi keeps (1728 + 2 - 1) * 100 / 200 = 864.
  const int64_t width =
      pageDpi < dpi ? ceilDiv(room * dpi, pageDpi) : (room + pageDpi / dpi - 1) * dpi / pageDpi;
  desc.size.width = static_cast<int32_t>(std::min<int64_t>(width, desc.size.width));
}

}  // namespace

IoResult TFX_ClassifyPage(TfxDocument& document, IoDocType* pageClass) {
  using enum IoDocType;
  *pageClass = kProfileF;
  IoDocInfo info;
  IoPageInfo first;
  // The document's information has to come first, since TFX_GetPageInfo answers kOutOfSequence
  // until it is read. Warnings do not stop the classification.
  MRC_TRY(withoutWarning(TFX_GetDocInfo(document, &info)));
  MRC_TRY(withoutWarning(TFX_GetPageInfo(document, 0, &first)));
  *pageClass = first.page ? announcedClass(*document.pages[0]) : kNone;
  if (!first.page) return kOk;

  const TfxImageDesc& primary = document.pages[0]->primary.desc;
  if (document.shared.offset.value_or(0) != 0) {
    MRC_TRY(refine(*pageClass, &ClassRow::withSharedData));
  }
  // Comes before the resolution step so that this starts from the right class: a colour page
  // announced as kProfileF at 250 dpi becomes kProfileC and then kProfileCAnyDpi, not
  // kProfileFAnyDpi.
  if (primary.type != IoImageType::kBitonal && *pageClass <= kProfileF) *pageClass = kProfileC;
  if (!contains(kUsualDpi, primary.resolution.x)) {
    MRC_TRY(refine(*pageClass, &ClassRow::atAnyDpi));
  }
  // The first page was examined above under the profile the document had before; calls from here
  // on use this one.
  document.profile = rowOf(*pageClass).profile;
  document.allowsMissingStrips = isLayered(document.profile);
  return kOk;
}

IoResult tfxBuildImageInfo(TfxImage& image) {
  TfxImageDesc& desc = image.desc;
  const TfxImageDesc& page = image.page.primary.desc;
  const ProfileClass profile = tfxDocumentOf(image.page).profile;
  // The primary image is recognised by address, as its description is the page's own.
  const bool isPrimary = &desc == &page;

  defaultResolution(desc, isPrimary ? tiff::kDefaultResolution : page.resolution);
  if (boxOf(desc.size).empty() || desc.resolution.y > page.resolution.y) return kCorrupt;
  // An offset beyond the page is dropped, not treated as damage. It must be settled before
  // cropToPage, which subtracts it from the page's width.
  if (desc.position.x > page.size.width) desc.position.x = 0;
  if (desc.position.y > page.size.height) desc.position.y = 0;
  if (!isPrimary) cropToPage(desc, page);

  if (restrictsImages(profile)) {
    if (!allowsType(profile, desc.type)) return kWarning;
    MRC_TRY(settlePhotometric(desc, profile));
  }
  // Another image needs a vertical resolution that divides the page's: on a page of 400, 200
  // passes and 300 does not.
  const bool standard =
      isPrimary ? hasStandardFormat(desc, profile) : page.resolution.y % desc.resolution.y == 0;
  return standard ? kOk : kOutsideProfile;
}

IoResult tfxCheckCompression(const TfxImage& image) {
  using enum IoCompressionClass;
  const IoCompressionClass compression = image.desc.compression;
  const bool suitsTones = compression == kJpeg || compression == kForeign;
  bool usual = false;
  if (image.desc.type == IoImageType::kBitonal) {
    usual = compression != kModifiedHuffman && compression != kJpeg;
  } else if (image.desc.type == IoImageType::kColor8) {
    // Uncompressed colour counts as usual from kCAnyDpi on, again by the order of ProfileClass.
    const bool allowsRaw = tfxDocumentOf(image.page).profile >= ProfileClass::kCAnyDpi;
    usual = suitsTones || compression == kJbig2 || (compression == kRaw && allowsRaw);
  } else if (image.desc.type <= IoImageType::kPalette8) {
    usual = suitsTones || compression == kRaw;
  } else {
    return kWarning;
  }
  return usual ? kOk : kOutsideProfile;
}

}  // namespace mrc
