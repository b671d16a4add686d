// Translating and naming result codes.
#include "Mrc/src/support/result.h"

#include <algorithm>
#include <cstdio>

namespace mrc {
namespace {

using enum QK_RESULT;

// Pairs a code's number with its text. The names are string literals, so resultName can hand out
// the pointer itself and nobody has to free it.
struct NamedCode {
  // A plain number, turned into a QK_RESULT only when resultName compares it, so an entry needs no
  // enumerator of its own.
  int32_t code;
  const char* name;
};

// The whole set, of which the library itself produces only a few.
constexpr NamedCode kNames[] = {
    {0, "QK_RESULT_OK"},
    {1, "QK_RESULT_PRINTEDHIGHLIGHTS"},
    {2, "QK_RESULT_NOTENOUGHINFO"},
    {3, "QK_RESULT_ENDOFLIST"},
    {500, "QK_RESULT_WARNING"},
    {502, "QK_RESULT_CANTSPLITPAGE"},
    {-1000, "QK_RESULT_OUTOFMEMORY"},
    {-1001, "QK_RESULT_BADPARAM"},
    {-1002, "QK_RESULT_BADINSTHANDLE"},
    {-1003, "QK_RESULT_BADIMGHANDLE"},
    {-1004, "QK_RESULT_BADIMGTYPE"},
    {-1005, "QK_RESULT_BADIMGDATA"},
    {-1006, "QK_RESULT_BADTASKHANDLE"},
    {-1007, "QK_RESULT_BADSEQUENCE"},
    {-1008, "QK_RESULT_BADSEGMENTNUMBER"},
    {-1009, "QK_RESULT_BADFILETOKEN"},
    {-1010, "QK_RESULT_ENDOFDATA"},
    {-1011, "QK_RESULT_NOTIMPLEMENTED"},
    {-1012, "QK_RESULT_INTERNALERROR"},
    {-1013, "QK_RESULT_UNKNOWNERROR"},
    {-1014, "QK_RESULT_CANCEL"},
    {-1015, "QK_RESULT_SELFCANCEL"},
    {-1016, "QK_RESULT_PROFILENOTFOUND"},
    {-1017, "QK_RESULT_COLORDLLNOTFOUND"},
    {-1018, "QK_RESULT_NOINSTANCE"},
    {-1020, "QK_RESULT_BUFFEROVERFLOW"},
    {-2000, "QK_RESULT_BADFILEFORMAT "},  // Logs have it with the blank.
    {-2001, "QK_RESULT_IOERROR"},
    {-2002, "QK_RESULT_FILEERROR"},
    {-2003, "QK_RESULT_BADFILEMODE"},
    {-2004, "QK_RESULT_NOSUPPORT"},
    {-3000, "QK_RESULT_LOADTWAINDLLERROR"},
    {-3001, "QK_RESULT_BADSCANINDEX"},
    {-3002, "QK_RESULT_LOADSCANNERERROR"},
    {-3003, "QK_RESULT_UNLOADSCANNERERROR"},
    {-3004, "QK_RESULT_PIXSCANERROR"},
    {-3005, "QK_RESULT_BADSCANSOURCE"},
    {-3006, "QK_RESULT_LOADSCANCONFIGERROR"},
    {-3007, "QK_RESULT_SCANNOTREADYTRANSFER"},
    {-3008, "QK_RESULT_SCANNEREXIST"},
    {-3009, "QK_RESULT_PAPERJAM"},
    {-3010, "QK_RESULT_FEEDEREMPTY"},
    {-3011, "QK_RESULT_DEVICEBUSY"},
    {-3012, "QK_RESULT_DEVICENOCOMMUNICATION"},
    {-3013, "QK_RESULT_DEVICEOFFLINE"},
    {-3014, "QK_RESULT_USERINTERVENTIONNEEDED"},
    {-3015, "QK_RESULT_DEVICELOCKED"},
    {-3016, "QK_RESULT_EXCEPTIONINDRIVER"},
    {-3017, "QK_RESULT_INVALIDDRIVERRESPONSE"},
    {-3018, "QK_RESULT_NODEVICEAVAILABLE"},
    {-3019, "QK_RESULT_DEVICEWARMINGUP"},
    {-3020, "QK_RESULT_ITEMDELETED"},
    {-3021, "QK_RESULT_INVALIDCOMMAND"},
    {-3022, "QK_RESULT_INVALIDHARDWARESETTING"},
    {-4000, "QK_RESULT_BADLANG"},
    {-4001, "QK_RESULT_ACCESSDENIED"},
    {-4002, "QK_RESULT_REGIONMISMATCH"},
    {-4003, "QK_RESULT_NOVERIFIER"},
    {-4004, "QK_RESULT_NOTEXTPLANE"},
    {-4005, "QK_RESULT_BADPAGETYPE"},
    {-4006, "QK_RESULT_BADHANDLE"},
    {-4007, "QK_RESULT_OUTOFHANDLES"},
    {-4008, "QK_RESULT_BADRGNDESCRIPTOR"},
    {-4009, "QK_RESULT_BADIMGRGNDESCRIPTOR"},
    {-4010, "QK_RESULT_UNMAPPEDOCRERROR"},
    {-4011, "QK_RESULT_APICONFIGERROR"},
    {-4012, "QK_RESULT_BADPAGEITEM"},
    {-4013, "QK_RESULT_TOOMANYRESOLUTIONS"},
    {-4014, "QK_RESULT_OCR_FATAL"},
};

}  // namespace

// The case labels carry their enum's name because the bare names returned here are those of
// QK_RESULT, which the using declaration above brings in.
QK_RESULT IpwToResult(IpwResult code) {
  switch (code) {
    case IpwResult::kOk: return kOk;
    case IpwResult::kOutOfMemory: return kOutOfMemory;
    case IpwResult::kNotImplemented: return kNotImplemented;
    case IpwResult::kAborted: return kCancel;
    // Data that ends early and data that points outside its bounds give the same result, so a
    // caller cannot tell the two apart afterwards.
    case IpwResult::kDataOutOfBounds:
    case IpwResult::kEarlyEnd: return kDataOutOfBounds;
    case IpwResult::kReadError: return kReadFailed;
    case IpwResult::kWriteError: return kWriteFailed;
    case IpwResult::kNothingFound: return kNotEnoughInfo;
    // Takes in whatever has no case above, including a code added to IpwResult later, which
    // therefore reaches the host as an internal error until it gets a case.
    default: return kInternalError;
  }
}

// Both sides are QK_RESULT, so this is a filter and not a translation: four codes pass unchanged
// and the rest collapse into kInternalError. A kCancel, for example, does not survive it.
QK_RESULT MapQdResult(QK_RESULT code) {
  const bool kept =
      code == kOk || code == kOutOfMemory || code == kBadParam || code == kNotImplemented;
  return kept ? code : kInternalError;
}

// Keeps a file that uses something unsupported apart from one that is damaged: the first gives
// kNoSupport, the second kBadFileFormat.
QK_RESULT MapContainerResult(IoResult code) {
  switch (code) {
    case IoResult::kOk: return kOk;
    case IoResult::kOutOfMemory: return kOutOfMemory;
    case IoResult::kUnsupported: return kNoSupport;
    case IoResult::kCorrupt: return kBadFileFormat;
    default: return kInternalError;
  }
}

QK_RESULT MapJbig2Result(HbxResult code) {
  if (code == HbxResult::kOk) return kOk;
  if (code == HbxResult::kOutOfMemory) return kOutOfMemory;
  // Only a bad argument is still told apart here; other failures, whatever their cause, become
  // kInternalError.
  return code == HbxResult::kInvalidParameter ? kBadParam : kInternalError;
}

// Searches the table from the start, which needs no order among its entries. A number missing from
// it, such as -1019, gives null, and callers must be ready for that: WriteResultName then writes
// the number instead.
const char* resultName(QK_RESULT code) {
  for (const NamedCode& named : kNames) {
    if (QK_RESULT{named.code} == code) return named.name;
  }
  return nullptr;
}

NumberText FormatUnsigned(uint32_t value) { return FormatUnsignedWidth(value, 0); }

// The width is a minimum, so a longer number is never cut to fit it: 42 in 5 columns gives three
// blanks and "42", while 1234 in 2 columns still gives "1234". The largest value has ten digits
// and fits with its terminator.
NumberText FormatUnsignedWidth(uint32_t value, uint32_t width) {
  NumberText text;
  // Limits the columns to the 11 characters that fit before the terminator, so a width of 40 acts
  // as 11. It also keeps a huge width from turning negative in the cast, which printf would take
  // as a request to align left.
  const auto columns = static_cast<int>(std::min<size_t>(width, text.size() - 1));
  std::snprintf(text.data(), text.size(), "%*u", columns, value);
  return text;
}

}  // namespace mrc
