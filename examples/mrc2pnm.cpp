// A small host: lists a document's pages and layers, and writes one page as a netpbm picture.
#include <fcntl.h>
#include <getopt.h>
#include <linux/magic.h>
#include <mrc/reader.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace mrc;

// A mistake in the arguments is followed by the synopsis alone, and -h prints both.
constexpr const char* kSynopsis =
    "usage: mrc2pnm [-p PAGE] [-s WIDTHxHEIGHT] [-f color|gray|bitonal] DOCUMENT [PICTURE]\n";
constexpr const char* kDetails =
    "Lists the document's pages. With PICTURE, also writes a page there as a netpbm picture.\n"
    "  -p PAGE          the page to write, counted from 1 as listed; 1 by default\n"
    "  -s WIDTHxHEIGHT  the picture's size in pixels; the page's own by default\n"
    "  -f FORMAT        color by default, or gray or bitonal\n";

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
  bool help = false;
  uint32_t page = 1;
  uint32_t width = 0;  // 0 for the page's own size.
  uint32_t height = 0;
  const Format* format = kFormats;
  std::string document;
  std::string picture;
};

// A mistake in the arguments.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void require(bool condition, const std::string& complaint) {
  if (!condition) throw std::runtime_error(complaint);
}

void demand(bool condition, const std::string& complaint) {
  if (!condition) throw UsageError(complaint);
}

void check(QK_RESULT result, const std::string& complaint) {
  const char* reason = result == QK_RESULT::kOutOfMemory     ? ": out of memory"
                       : result == QK_RESULT::kBadFileFormat ? ": its data is corrupt"
                       : result == QK_RESULT::kNoSupport     ? ": mrcreader does not read its kind"
                                                             : "";
  require(result == QK_RESULT::kOk,
          complaint + reason + " (code " + std::to_string(static_cast<int>(result)) + ")");
}

// Where a document is read, the code without a meaning of its own stands for damage as much as for
// what the library does not read.
void checkRead(QK_RESULT result, const std::string& complaint) {
  constexpr const char* kEither = ": it is damaged, or of a kind that mrcreader does not read";
  check(result, result == QK_RESULT::kInternalError ? complaint + kEither : complaint);
}

// The system's words for why its last call failed. Built only once that call has returned, as
// any later one may change errno.
std::string withSystemReason(const std::string& what) { return what + ": " + std::strerror(errno); }

[[noreturn]] void failWithSystemReason(const std::string& what) {
  throw std::runtime_error(withSystemReason(what));
}

// Each write is checked at once, so that a failure is reported with its own reason.
void print(const std::string& text) {
  if (!(std::cout << text)) failWithSystemReason("cannot write the standard output");
}

void finishPrinting() {
  if (!std::cout.flush()) failWithSystemReason("cannot write the standard output");
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

class FileStream final : public IMrcStream {
 public:
  // A folder opens like a file, and fails only when it is read.
  explicit FileStream(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
    const bool readable = file_ && (std::fgetc(file_.get()) != EOF || !std::ferror(file_.get()));
    require(readable, withSystemReason("cannot read " + path));
    // The reader goes back and forth in its stream, which a pipe cannot do.
    const bool seekable = std::fseek(file_.get(), 0, SEEK_SET) == 0;
    require(seekable, withSystemReason(path + " must be a file that can seek"));
  }
  uint32_t Read(void* buffer, uint32_t count) override {
    return static_cast<uint32_t>(std::fread(buffer, 1, count, file_.get()));
  }
  uint32_t Seek(uint32_t position) override {
    return std::fseek(file_.get(), position, SEEK_SET) == 0 ? position : ~position;
  }

 private:
  File file_;
};

// What a name leads to, links followed; nothing where it leads nowhere.
std::optional<struct stat> statusOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return status;
}

bool isSameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The folder part of a path, with its slash; empty for the working folder.
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The signals that end a run unless it handles them; a file size limit (ulimit -f) sends SIGXFSZ.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGTERM, SIGXFSZ};

// The name of the file that a run writes the picture into, where a signal's handler reaches it
// without allocating. Empty while there is no such file; changed only while the signals are held.
char unfinishedName[PATH_MAX];

extern "C" void removeUnfinished(int signal) {
  if (unfinishedName[0] != '\0') unlink(unfinishedName);
  raise(signal);  // The default action, restored on entry, ends the run once this returns.
}

// A signal that the caller ignores, as nohup ignores SIGHUP, stays ignored.
void removeUnfinishedOnSignals() {
  struct sigaction removing {};
  removing.sa_handler = removeUnfinished;
  removing.sa_flags = SA_RESETHAND;
  sigemptyset(&removing.sa_mask);
  for (const int signal : kEndingSignals) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
      sigaction(signal, &removing, nullptr);
    }
  }
}

// Holds the ending signals back while it lives, and leaves errno as the calls within set it.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : kEndingSignals) sigaddset(&ending, signal);
    sigprocmask(SIG_BLOCK, &ending, &before_);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld() {
    const int error = errno;
    sigprocmask(SIG_SETMASK, &before_, nullptr);
    errno = error;
  }

 private:
  sigset_t before_;
};

// The one file that this run makes, which it removes unless it is kept, also when one of the
// ending signals stops it.
class Unfinished {
 public:
  Unfinished() = default;
  Unfinished(const Unfinished&) = delete;
  Unfinished& operator=(const Unfinished&) = delete;
  ~Unfinished() {
    const SignalsHeld held;
    if (exists()) std::remove(unfinishedName);
    unfinishedName[0] = '\0';
  }

  // Makes the file, and nothing where the name is taken or errno gives another reason. A name
  // too long to hold is one that the system would refuse.
  File create(const std::string& name) {
    if (name.size() >= sizeof unfinishedName) {
      errno = ENAMETOOLONG;
      return nullptr;
    }
    const SignalsHeld held;
    File file(std::fopen(name.c_str(), "wbx"));
    if (file) std::copy_n(name.c_str(), name.size() + 1, unfinishedName);
    return file;
  }

  bool exists() const { return unfinishedName[0] != '\0'; }
  const char* name() const { return unfinishedName; }

  void keep() {
    const SignalsHeld held;
    unfinishedName[0] = '\0';
  }
};

// Links on the proc file system, such as /proc/<pid>/fd/<n> that /dev/fd/<n> and /dev/stdout
// lead to, stand for what a process holds open. That may have no name, or one that is now another
// file's, so only opening the link itself reaches it.
bool isProcessLink(const std::string& link) {
  const std::string folder = folderOf(link);
  struct statfs system {};
  return statfs(folder.empty() ? "." : folder.c_str(), &system) == 0 &&
         system.f_type == PROC_SUPER_MAGIC;
}

// Where a link leads; a relative target starts from the link's own folder.
std::string linkTarget(const std::string& link, const std::string& complaint) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = readlink(link.c_str(), target.data(), target.size());
  if (length < 0) failWithSystemReason(complaint);
  target.resize(length);
  return target.starts_with('/') ? target : folderOf(link) + target;
}

// What a picture's name leads to, links followed as opening it would follow them.
struct Destination {
  std::string name;                   // The last name on the way.
  std::optional<struct stat> status;  // Nothing where no file has that name yet.
  bool heldOpen = false;              // The name is a process's link to what it holds open.
};

Destination destinationOf(const std::string& path, const std::string& complaint) {
  constexpr int kMostLinks = 40;  // As many as the system follows in one name.
  std::string name = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat status {};
    if (lstat(name.c_str(), &status) != 0) {
      if (errno != ENOENT) failWithSystemReason(complaint);
      return {name, std::nullopt};  // A missing folder is found when the file is made in it.
    }
    if (!S_ISLNK(status.st_mode)) return {name, status};
    if (isProcessLink(name)) return {name, status, true};
    name = linkTarget(name, complaint);
  }
  errno = ELOOP;
  failWithSystemReason(complaint);
}

// Whether a name leads to the file of the standard output, which the picture would then share
// with the listing.
bool isStandardOutput(const std::string& path) {
  const std::optional<struct stat> named = statusOf(path);
  struct stat output {};
  return named && fstat(STDOUT_FILENO, &output) == 0 && isSameFile(*named, output);
}

// Opened before the page is decoded, so that a picture that cannot be written costs no work.
// A regular file, or a name that leads nowhere yet, is written as a new file in the same folder,
// which takes the name only once the whole page is in it: a page that fails leaves an earlier
// picture as it was. A link to a picture stays a link, and the file that it leads to is replaced.
// Anything else, such as a device, a pipe or what a descriptor holds open, is written directly.
class PictureFile {
 public:
  PictureFile(const std::string& path, const std::string& document)
      : complaint_("cannot write " + path) {
    const std::optional<struct stat> existing = statusOf(path);
    const std::optional<struct stat> read = statusOf(document);
    require(!existing || !read || !isSameFile(*existing, *read),
            complaint_ + ": it is the document");
    const Destination destination = destinationOf(path, complaint_);
    const std::optional<struct stat>& replaced = destination.status;
    if (destination.heldOpen || (replaced && !S_ISREG(replaced->st_mode))) {
      file_.reset(std::fopen(path.c_str(), "wb"));
      if (!file_) failWithSystemReason(complaint_);
      return;
    }
    target_ = destination.name;
    if (replaced) requireWritable();
    createBeside();
    if (replaced) keepPermissions(*replaced);
  }

  void write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
      failWithSystemReason(complaint_);
    }
  }

  void close() {
    if (std::fclose(file_.release()) != 0) failWithSystemReason(complaint_);
    if (!unfinished_.exists()) return;
    if (std::rename(unfinished_.name(), target_.c_str()) != 0) failWithSystemReason(complaint_);
    unfinished_.keep();
  }

 private:
  // A picture that the user could not write directly is not replaced either. Opening it for
  // writing, without truncating it, changes nothing in it.
  void requireWritable() const {
    const int probe = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) failWithSystemReason(complaint_);
    ::close(probe);
  }

  // Created exclusively, with the permissions of any plainly created file. A name that is taken
  // belongs to someone else, so the next is tried.
  void createBeside() {
    constexpr int kAttempts = 100;
    removeUnfinishedOnSignals();
    const std::string stem = folderOf(target_) + ".mrc2pnm." + std::to_string(getpid()) + ".";
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      file_ = unfinished_.create(stem + std::to_string(attempt));
      if (file_) return;
      if (errno != EEXIST) break;
    }
    failWithSystemReason(complaint_);
  }

  // The picture that is replaced may have been kept from other users' eyes.
  void keepPermissions(const struct stat& replaced) {
    constexpr mode_t kPermissions = S_IRWXU | S_IRWXG | S_IRWXO;
    if (fchmod(fileno(file_.get()), replaced.st_mode & kPermissions) != 0) {
      failWithSystemReason(complaint_);
    }
  }

  std::string complaint_;
  std::string target_;     // The name that the finished picture takes.
  Unfinished unfinished_;  // The new file, while it is written.
  File file_;              // Closed before the file is removed.
};

// A whole decimal number, with nothing before or after it.
bool readNumber(std::string_view text, uint32_t& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// Both sides are given, and neither is 0, which stands for the page's own size.
bool readSize(std::string_view text, Options& options) {
  const size_t cross = text.find('x');
  return cross != std::string_view::npos && readNumber(text.substr(0, cross), options.width) &&
         readNumber(text.substr(cross + 1), options.height) && options.width > 0 &&
         options.height > 0;
}

void readOption(int letter, const std::string& value, Options& options) {
  const std::string given = std::string("-") + static_cast<char>(letter) + " " + value;
  if (letter == 'p') {
    demand(readNumber(value, options.page) && options.page > 0,
           given + ": a page is a number from 1");
  } else if (letter == 's') {
    demand(readSize(value, options), given + ": a size is WIDTHxHEIGHT, such as 850x1100");
  } else {
    options.format = std::ranges::find(kFormats, value, &Format::name);
    demand(options.format != std::end(kFormats), given + ": the format is color, gray or bitonal");
  }
}

// The option that getopt could not take: a letter of a group, or a whole word.
std::string optionNamed(char** argv) {
  return optopt ? std::string("-") + static_cast<char>(optopt) : std::string(argv[optind - 1]);
}

Options parse(int argc, char** argv) {
  static constexpr option kWords[] = {{"help", no_argument, nullptr, 'h'}, {}};
  Options options;
  opterr = 0;  // The complaints are ours.
  for (int letter; (letter = getopt_long(argc, argv, ":hp:s:f:", kWords, nullptr)) != -1;) {
    demand(letter != '?', optionNamed(argv) + " is not an option");
    demand(letter != ':', optionNamed(argv) + " needs a value");
    if (letter == 'h') return {.help = true};
    readOption(letter, optarg, options);
  }
  demand(optind < argc, "no DOCUMENT is given");
  if (argc - optind > 2) throw UsageError(std::string(argv[optind + 2]) + " is one name too many");
  options.document = argv[optind];
  if (argc - optind == 2) {
    options.picture = argv[optind + 1];
    demand(!options.picture.empty(), "PICTURE is an empty name");
  }
  return options;
}

std::string describePage(IMrcReader& reader, uint32_t index) {
  uint32_t height = 0, width = 0, xres = 0, yres = 0;
  std::ostringstream line;
  line << "page " << index + 1 << ": ";
  if (reader.SelectPage(index) != QK_RESULT::kOk ||
      reader.GetPageGeometry(&height, &width, &xres, &yres) != QK_RESULT::kOk) {
    line << "cannot be read\n";
    return line.str();
  }
  line << width << " x " << height << " pixels at " << xres << " x " << yres << " dpi";
  for (const Layer& layer : kLayers) {
    const uint32_t items = reader.GetLayerItemCount(layer.number);
    if (items > 0) line << ", " << layer.name << " (" << items << ")";
  }
  line << '\n';
  return line.str();
}

// Nothing is decoded unless the host asks. The mask is needed as one image, the rest item by item.
void decodePage(IMrcReader& reader) {
  for (const Layer& layer : kLayers) {
    const std::string complaint = std::string("cannot decode the ") + layer.name;
    const uint32_t items = reader.GetLayerItemCount(layer.number);
    if (layer.number == kLayerMask && items > 0) {
      checkRead(reader.DecodeLayerItem(kLayerMask, kWholeLayer), complaint);
      continue;
    }
    for (uint32_t i = 0; i < items; ++i) {
      checkRead(reader.DecodeLayerItem(layer.number, i), complaint);
    }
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

void writePage(IMrcReader& reader, const Options& options, PictureFile& out) {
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
  const QK_RESULT laidOut = reader.StartRender(static_cast<uint32_t>(stride));
  // These two say that the file names a layer that the page had to go without.
  const bool lacksLayer = laidOut == QK_RESULT::kNoSupport || laidOut == QK_RESULT::kBadFileFormat;
  check(laidOut,
        lacksLayer ? "cannot show the page without a layer of it" : "cannot lay out the page");

  std::string header = std::string(format.magic) + '\n' + std::to_string(width) + ' ' +
                       std::to_string(height) + '\n';
  if (format.code != kFormatBitonal) header += "255\n";
  out.write(header);
  // The library names no cause, and there are several (bitonal output needs an unreduced bitonal
  // page, for one), so the complaint says only what was asked for.
  const std::string refused = std::string("cannot render the page as ") + format.name + " at " +
                              std::to_string(width) + " x " + std::to_string(height) + " pixels";
  for (uint32_t y = 0; y < height; y += kBandRows) {
    const uint32_t count = std::min(kBandRows, height - y);
    std::vector<char> rows(stride * count);
    check(reader.RenderNext(rows.data(), 0, count), refused);
    toNetpbm(rows, format);
    out.write({rows.data(), rows.size()});
  }
  check(reader.FinishRender(), "cannot finish the page");
  out.close();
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
  checkRead(opened, "cannot read " + options.document);
  std::string listing =
      options.document + ": " + (type == kDocumentTiffFx ? "TIFF-FX" : "QDCF") + '\n';
  for (uint32_t index = 0; index < pages; ++index) listing += describePage(*reader, index);
  // A picture on the standard output has nothing else in it. Elsewhere the listing is written out,
  // and checked, before the picture is opened: a run that cannot write it leaves an earlier picture
  // as it was.
  if (options.picture.empty() || !isStandardOutput(options.picture)) {
    print(listing);
    finishPrinting();
  }
  if (options.picture.empty()) return;

  const std::string page = "page " + std::to_string(options.page);
  require(options.page <= pages, "there is no " + page);
  checkRead(reader->SelectPage(options.page - 1), "cannot read " + page);
  PictureFile picture(options.picture, options.document);
  decodePage(*reader);
  writePage(*reader, options, picture);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = parse(argc, argv);
    if (options.help) {
      print(std::string(kSynopsis) + kDetails);
    } else {
      run(options);
    }
    finishPrinting();
    return EXIT_SUCCESS;
  } catch (const UsageError& mistake) {
    std::cerr << "mrc2pnm: " << mistake.what() << '\n' << kSynopsis;
  } catch (const std::exception& failure) {
    std::cerr << "mrc2pnm: " << failure.what() << '\n';
  }
  return EXIT_FAILURE;
}
