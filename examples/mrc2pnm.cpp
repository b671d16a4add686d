// A small host: lists a document's pages and layers, and writes one page as a netpbm picture.
#include <mrc/reader.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace mrc;

constexpr const char* kUsage =
    "usage: mrc2pnm [-p PAGE] [-s WIDTHxHEIGHT] [-f color|gray|bitonal] DOCUMENT [PICTURE]\n"
    "Lists the document's pages. With PICTURE, also writes a page there (the first by default).";

constexpr uint32_t kBandRows = 64;

struct Layer {
  uint32_t number;
  const char* name;
};
constexpr Layer kLayers[] = {{kLayerBackground, "background"},
                             {kLayerMask, "mask"},
                             {kLayerForeground, "foreground"},
                             {kLayerFurtherItems, "further items"}};

struct Format {
  const char* name;
  uint32_t code;
  uint32_t bitsPerPixel;
  const char* magic;
};
constexpr Format kFormats[] = {{"color", kFormatBgr24, 24, "P6"},
                               {"gray", kFormatGray8, 8, "P5"},
                               {"bitonal", kFormatBitonal, 1, "P4"}};

struct Options {
  uint32_t page = 1;
  uint32_t width = 0;  // 0 for the page's own size.
  uint32_t height = 0;
  const Format* format = kFormats;
  std::string document;
  std::string picture;
};

void require(bool condition, const std::string& complaint) {
  if (!condition) throw std::runtime_error(complaint);
}

void check(QK_RESULT result, const std::string& complaint) {
  const char* reason = result == QK_RESULT::kOutOfMemory     ? ": out of memory"
                       : result == QK_RESULT::kBadFileFormat ? ": its data is corrupt"
                       : result == QK_RESULT::kNoSupport     ? ": its coding is not supported"
                                                             : "";
  require(result == QK_RESULT::kOk,
          complaint + reason + " (code " + std::to_string(static_cast<int>(result)) + ")");
}

class FileStream final : public IMrcStream {
 public:
  explicit FileStream(const std::string& path) : file_(path, std::ios::binary) {
    require(file_.is_open(), "cannot open " + path);
  }
  uint32_t Read(void* buffer, uint32_t count) override {
    return static_cast<uint32_t>(file_.read(static_cast<char*>(buffer), count).gcount());
  }
  uint32_t Seek(uint32_t position) override {
    file_.clear();
    return static_cast<uint32_t>(file_.seekg(position).tellg());
  }

 private:
  std::ifstream file_;
};

Options parse(int argc, char** argv) {
  Options options;
  for (int letter; (letter = getopt(argc, argv, "p:s:f:")) != -1;) {
    if (letter == 'p') {
      require(std::sscanf(optarg, "%u", &options.page) == 1 && options.page > 0, kUsage);
    } else if (letter == 's') {
      require(std::sscanf(optarg, "%ux%u", &options.width, &options.height) == 2, kUsage);
    } else {
      require(letter == 'f', kUsage);
      options.format = std::ranges::find(kFormats, std::string(optarg), &Format::name);
      require(options.format != std::end(kFormats), kUsage);
    }
  }
  require(argc - optind == 1 || argc - optind == 2, kUsage);
  options.document = argv[optind];
  if (argc - optind == 2) options.picture = argv[optind + 1];
  return options;
}

void describePage(IMrcReader& reader, uint32_t index) {
  uint32_t height = 0, width = 0, xres = 0, yres = 0;
  std::cout << "page " << index + 1 << ": ";
  if (reader.SelectPage(index) != QK_RESULT::kOk ||
      reader.GetPageGeometry(&height, &width, &xres, &yres) != QK_RESULT::kOk) {
    std::cout << "damaged\n";
    return;
  }
  std::cout << width << " x " << height << " pixels at " << xres << " x " << yres << " dpi";
  for (const Layer& layer : kLayers) {
    const uint32_t items = reader.GetLayerItemCount(layer.number);
    if (items > 0) std::cout << ", " << layer.name << " (" << items << ")";
  }
  std::cout << '\n';
}

// Nothing is decoded unless the host asks. The mask is needed as one image, the rest item by item.
void decodePage(IMrcReader& reader) {
  for (const Layer& layer : kLayers) {
    const std::string complaint = std::string("cannot decode the ") + layer.name;
    const uint32_t items = reader.GetLayerItemCount(layer.number);
    if (layer.number == kLayerMask && items > 0) {
      check(reader.DecodeLayerItem(kLayerMask, kWholeLayer), complaint);
      continue;
    }
    for (uint32_t i = 0; i < items; ++i) check(reader.DecodeLayerItem(layer.number, i), complaint);
  }
}

// Netpbm has red first, and 1 for black.
void toNetpbm(std::vector<char>& rows, const Format& format) {
  if (format.code == kFormatBgr24) {
    for (size_t i = 0; i < rows.size(); i += 3) std::swap(rows[i], rows[i + 2]);
  } else if (format.code == kFormatBitonal) {
    for (char& pixels : rows) pixels = static_cast<char>(~pixels);
  }
}

void writePage(IMrcReader& reader, const Options& options) {
  const Format& format = *options.format;
  uint32_t height = options.height, width = options.width, xres = 0, yres = 0;
  if (width == 0 || height == 0) {
    check(reader.GetPageGeometry(&height, &width, &xres, &yres), "the page has no size");
  }
  const uint64_t stride = (uint64_t{width} * format.bitsPerPixel + 7) / 8;
  require(stride <= INT32_MAX / kBandRows, "the picture would be too wide");
  check(reader.SetOutputFormat(format.code), "cannot set the format");
  check(reader.SetOutputSize(height, width, 0, 0, nullptr), "cannot set the size");
  check(reader.SetRenderFlags(kRenderAll), "cannot choose the layers");
  check(reader.StartRender(static_cast<uint32_t>(stride)), "cannot lay out the page");

  std::ofstream out(options.picture, std::ios::binary);
  out << format.magic << '\n' << width << ' ' << height << '\n';
  if (format.code != kFormatBitonal) out << "255\n";
  for (uint32_t y = 0; y < height; y += kBandRows) {
    const uint32_t count = std::min(kBandRows, height - y);
    std::vector<char> rows(stride * count);
    check(reader.RenderNext(rows.data(), 0, count),
          std::string("cannot render the page as ") + format.name + " at this size");
    toNetpbm(rows, format);
    out.write(rows.data(), std::ssize(rows));
  }
  check(reader.FinishRender(), "cannot finish the page");
  require(out.flush().good(), "cannot write " + options.picture);
}

// BigTIFF is TIFF with 64-bit offsets (version 43), which the library does not read.
bool isBigTiff(IMrcStream& stream) {
  constexpr uint8_t kLittleEndian[] = {'I', 'I', 43, 0};
  constexpr uint8_t kBigEndian[] = {'M', 'M', 0, 43};
  uint8_t header[sizeof kLittleEndian] = {};
  if (stream.Seek(0) != 0 || stream.Read(header, sizeof header) != sizeof header) return false;
  return std::ranges::equal(header, kLittleEndian) || std::ranges::equal(header, kBigEndian);
}

void run(const Options& options) {
  FileStream stream(options.document);  // Declared first, so that it outlives the reader.
  IMrcReader* created = nullptr;
  require(CreateMrcReader(&created), "out of memory");
  const auto release = [](IMrcReader* reader) { reader->Release(); };
  const std::unique_ptr<IMrcReader, decltype(release)> reader(created);
  require(reader->Init(), "out of memory");

  uint16_t pages = 0;
  uint32_t type = kDocumentUnknown;
  const QK_RESULT opened = reader->Open(&stream, &pages, 0);
  check(reader->GetDocumentType(&type), "cannot tell the document's type");
  require(type != kDocumentUnknown,
          options.document + (isBigTiff(stream) ? " is BigTIFF, which mrcreader does not read"
                                                : " is neither TIFF-FX nor QDCF"));
  check(opened, options.document + " is damaged");
  std::cout << options.document << ": " << (type == kDocumentTiffFx ? "TIFF-FX" : "QDCF") << '\n';
  for (uint32_t index = 0; index < pages; ++index) describePage(*reader, index);
  if (options.picture.empty()) return;

  require(options.page <= pages, "there is no page " + std::to_string(options.page));
  check(reader->SelectPage(options.page - 1), "the page is damaged");
  decodePage(*reader);
  writePage(*reader, options);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    run(parse(argc, argv));
    return EXIT_SUCCESS;
  } catch (const std::exception& failure) {
    std::cerr << "mrc2pnm: " << failure.what() << '\n';
    return EXIT_FAILURE;
  }
}
