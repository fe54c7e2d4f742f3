#pragma once
// JPEG 2000 plug-in internals: the loader (decode, then turn component planes into pixels), the
// saver (pixels into an encoder image, then encode) and the extension-to-codec rule they share.
#include <openjpeg.h>

#include <string>
#include <vector>

#include "acc_image2d.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_properties.h"

namespace tqioj2k {

// The 14 file types, in registration order; operations exist for the seven lower-case ones.
const std::vector<std::string>& FileTypes();
const std::vector<std::string>& OperationWords();

// The codec of a path's extension: the text after the last "." of a split at every dot, compared
// exactly. False when the path has fewer than two parts (*pHasExtension false) or the
// extension names no codec.
bool CodecFormatFor(const std::string& path, OPJ_CODEC_FORMAT& format, bool* pHasExtension);

// Loads a codestream or JP2 file; the empty image after a failure printed on the console.
tqacc::CImage2D TqJ2K_Load(const char* pStrFN);
// Converts a decoded image into pixels and releases stream, codec and image, in that order,
// whatever the outcome. The path names the band stack of a multi-layer result.
tqacc::CImage2D TqJ2K_ReadTiles(opj_image_t* pImage, opj_stream_t* pStream, opj_codec_t* pCodec,
                                const std::string& path);

// Saves the image (file written under a temporary name beside the target, renamed at the end).
tqcore::CExpected<bool> TqJ2K_Save(const char* pStrFN, const tqacc::CImage2D& image,
                                   const tqcore::CProperties& properties);
// The encoder image of an image; the caller owns it.
tqcore::CExpected<opj_image_t*> CreateObjImageFromImage(const tqacc::CImage2D& image);
// Hook for JP2 metadata: writes nothing, always the error "Not implemented yet".
tqcore::CExpected<bool> TryWriteMetadata(const tqacc::CImage2D& image, opj_stream_t* pStream);

// The integer a float sample is written as: truncated toward zero, saturated to the signed
// 32-bit range, NaN as 0.
int32_t FloatSample(double value);

}  // namespace tqioj2k
