// Decoding one image with a codec of the host's.
#pragma once

#include <cstdint>

#include "Mrc/include/mrc/reader.h"
#include "imagelib/core/pixr.h"
#include "iolayer/src/io_types.h"

namespace mrc {

// The host's errors come back unchanged.
class HostCodec {
 public:
  HostCodec(const IoImageInfo& image, const Allocator& allocator)
      : image_(image), allocator_(allocator) {}
  HostCodec(const HostCodec&) = delete;
  HostCodec& operator=(const HostCodec&) = delete;
  ~HostCodec();

  // The image's read must have been started.
  QK_RESULT start(ICodecFactory& factory, uint32_t documentType);
  // Puts the rows of one strip in their place in the raster.
  QK_RESULT decodeStrip(IoRows rows, PIXR* raster);

 private:
  QK_RESULT findCodec(ICodecFactory& factory, uint32_t documentType, uint32_t* codecId) const;
  QK_RESULT createCodec(ICodecFactory& factory, uint32_t codecId);

  const IoImageInfo& image_;
  const Allocator& allocator_;
  ICodecObject* codec_ = nullptr;
  IStripDecoder* decoder_ = nullptr;
  uint32_t rowBytes_ = 0;
  IoBuffer strip_;
  Buffer<uint8_t> rows_;
};

}  // namespace mrc
