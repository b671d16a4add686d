// Decodes a stream of ITU-T T.88 segments into a page.
#pragma once

#include "base/bytes.h"
#include "imagelib/core/plane.h"
#include "jb2/src/liberr/hbx_state.h"

namespace mrc {

// Draws the stream's immediate text regions into `target`, a white 1-bit plane that shares its top
// left corner with the page. What the two do not have in common is dropped, or stays white. A
// striped page of unknown height is as tall as the target.
//
// Other regions are read but not drawn. A stream that has an immediate generic region and no text
// to draw answers kUnsupportedCoding, since its page would be blank for want of a decoder.
HbxResult jb2DecodePage(const HbxState& state, Bytes stream, const PlaneView& target);

}  // namespace mrc
