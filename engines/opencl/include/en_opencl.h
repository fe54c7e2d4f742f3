#pragma once
// The OpenCL engine's public names: the plug-in's service object and the text of OpenCL status
// codes used in its messages.
#include <cstdint>

namespace tq_en_opencl {

class COpenCL_Impl;

// The plug-in's one service: null before init, after teardown and when it could not be made.
extern COpenCL_Impl* gpOpenCL;

// Header name of an OpenCL status code ("CL_SUCCESS" for 0, "CL_INVALID_VALUE" for -30);
// "Unknown OpenCL error" for a code the OpenCL headers do not define.
const char* ErrorName(int32_t code);

}  // namespace tq_en_opencl
