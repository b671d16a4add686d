// What the jdx_ operations and their source manager share.
#pragma once

#include "imagelib/codecs/jpeg/jdxapi.h"

namespace mrc {

// The owner of the object that libjpeg passes to a callback.
template <typename Info>
JdxDecompressor& ownerOf(Info* info) {
  return *static_cast<JdxDecompressor*>(info->client_data);
}

// Puts the text of one of the API's own codes into the message buffer, and gives the code back.
IpwResult describe(JdxDecompressor& jdx, IpwResult code);

// Leaves libjpeg from inside a callback. No frame on the way may hold a destructor.
[[noreturn]] void abandon(JdxDecompressor& jdx, IpwResult code);

// Makes libjpeg read through the procedure. It allocates, so it too may leave by abandon().
void jpeg_callback_src(IPWState* state, JdxDecompressor& jdx, JpegSource source);

}  // namespace mrc
