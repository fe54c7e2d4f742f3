// The feature interfaces' type names and the defaults of the coordinate converter and the
// incidence angle (the raw-data getter and the tensor splitter have their own modules).
#include "qui_sif_define.h"

namespace tqqui {

#define TQQUI_SIF_LIST(X)                                                                                  \
  X(CSIFCoordinateConverter) X(CSIFCustomPlot) X(CSIFIncidenceAngle) X(CSIFDataSetVisualizer)            \
  X(CSIFExportCSV) X(CSIFExportHDF5) X(CSIFExportJPEG) X(CSIFExportKML) X(CSIFExportPDF) X(CSIFExportPNG) \
  X(CSIFExportTIFF) X(CSIFExportTXT) X(CSIFExportScript) X(CSIFExportXLS) X(CSIFImagePlotter)             \
  X(CSIFImagePreviewer) X(CSIFImageVisualizer) X(CSIFRawDataViewer) X(CSIFRawDataViewerPlot)              \
  X(CSIFRawDataViewerTable) X(CSIFRawDataViewerText) X(CSIFSiDuplicator)
TQQUI_SIF_LIST(TQQUI_SIF_DEFINE)
#undef TQQUI_SIF_LIST

bool CSIFCoordinateConverter::convTypeIsInstalled(tqacc::CCoordConv::Type) { return false; }
SIFVec2 CSIFCoordinateConverter::latlonh2rowcol(const SIFVec3&) { return SIFVec2{}; }
SIFVec3 CSIFCoordinateConverter::rowcol2latlonh(const SIFVec2&) { return SIFVec3{}; }
SIFVec3 CSIFCoordinateConverter::cartesian2latlonh(const SIFVec3&) { return SIFVec3{}; }
SIFVec3 CSIFCoordinateConverter::latlonh2cartesian(const SIFVec3&) { return SIFVec3{}; }
SIFVec3 CSIFCoordinateConverter::rowcol2cartesian(const SIFVec2&) { return SIFVec3{}; }
SIFVec2 CSIFCoordinateConverter::cartesian2rowcol(const SIFVec3&) { return SIFVec2{}; }
SIFVec2 CSIFCoordinateConverter::latlonh2utm(const SIFVec3&) { return SIFVec2{}; }
SIFVec3 CSIFCoordinateConverter::utm2latlonh(const SIFVec2&, const int&, const bool&) { return SIFVec3{}; }

double CSIFIncidenceAngle::incidenceAngle(const SIFVec2&) { return 0.0; }

}  // namespace tqqui
