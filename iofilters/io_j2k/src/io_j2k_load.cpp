// Loader: opens the file, chooses the codec by the extension, decodes the whole image at full
// resolution in one call and hands the decoded planes to the pixel conversion.
#include <string>

#include "core_abort.h"
#include "core_console.h"
#include "core_strings.h"
#include "core_trace.h"
#include "io_j2k_common.h"

TQ_TRACE_MODULE("io_j2k_load");

namespace tqioj2k {

const std::vector<std::string>& FileTypes() {
  static const std::vector<std::string> words = {"jp2", "j2k", "jpeg2000", "jpf", "jpx", "jpm", "mj2",
                                                 "JP2", "J2K", "JPEG2000", "JPF", "JPX", "JPM", "MJ2"};
  return words;
}

const std::vector<std::string>& OperationWords() {
  static const std::vector<std::string> words = {"jp2", "j2k", "jpeg2000", "jpf", "jpx", "jpm", "mj2"};
  return words;
}

bool CodecFormatFor(const std::string& path, OPJ_CODEC_FORMAT& format, bool* pHasExtension) {
  const std::vector<std::string> parts = tqcore::split(path, "\\.");
  if (nullptr != pHasExtension) *pHasExtension = parts.size() >= 2;
  if (parts.size() < 2) return false;
  // The content is never examined: the extension alone, case-sensitive, chooses the codec.
  struct SRow {
    const char* extension;
    OPJ_CODEC_FORMAT format;
  };
  static const SRow rows[] = {{"JP2", OPJ_CODEC_JP2},      {"jp2", OPJ_CODEC_JP2},      {"J2K", OPJ_CODEC_J2K},
                              {"j2k", OPJ_CODEC_J2K},      {"JPEG2000", OPJ_CODEC_J2K}, {"jpeg2000", OPJ_CODEC_J2K},
                              {"JPP", OPJ_CODEC_JPP},      {"jpp", OPJ_CODEC_JPP},      {"JPT", OPJ_CODEC_JPT},
                              {"jpt", OPJ_CODEC_JPT},      {"JPX", OPJ_CODEC_JPX},      {"jpx", OPJ_CODEC_JPX}};
  const std::string& extension = parts.back();
  for (const SRow& row : rows)
    if (extension == row.extension) {
      format = row.format;
      return true;
    }
  return false;
}

tqacc::CImage2D TqJ2K_Load(const char* pStrFN) {
  TQ_TRACE_SCOPE("tqioj2k::TqJ2K_Load");
  if (nullptr == pStrFN) {
    TQ_BUG("nullptr == pStrFN", "Input filename is NULL");
    return tqacc::CImage2D();
  }
  opj_stream_t* pStream = nullptr;
  opj_codec_t* pCodec = nullptr;
  opj_image_t* pImage = nullptr;
  const auto fail = [&](const char* text) {
    tqcore::CConsole::GetInstance().perr("[J2K]: ERROR=%s\n", text);
    if (nullptr != pStream) opj_stream_destroy(pStream);
    if (nullptr != pCodec) opj_destroy_codec(pCodec);
    if (nullptr != pImage) opj_image_destroy(pImage);
    return tqacc::CImage2D();
  };
  if ('\0' == pStrFN[0]) return fail("Input filename is empty");
  pStream = opj_stream_create_default_file_stream(pStrFN, OPJ_TRUE);
  if (nullptr == pStream) return fail("Could not create default file stream");
  OPJ_CODEC_FORMAT format = OPJ_CODEC_UNKNOWN;
  bool hasExtension = false;
  const bool known = CodecFormatFor(pStrFN, format, &hasExtension);
  if (!hasExtension) return fail("Invalid input filename format");
  if (known) pCodec = opj_create_decompress(format);
  if (nullptr == pCodec) return fail("Could not create codec");
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  (void)opj_set_decoded_resolution_factor(pCodec, 0);
  // The library's strict mode stays on: a truncated codestream fails instead of giving a
  // partly decoded image.
  const bool decoded = opj_setup_decoder(pCodec, &parameters) && opj_read_header(pStream, pCodec, &pImage) &&
                       opj_decode(pCodec, pStream, pImage) && opj_end_decompress(pCodec, pStream);
  if (!decoded) return fail("Decoding process failed somewhere in the pipeline");
  return TqJ2K_ReadTiles(pImage, pStream, pCodec, pStrFN);
}

}  // namespace tqioj2k
