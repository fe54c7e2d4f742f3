#pragma once
// The session item feature interfaces. Plug-ins implement them and register one prototype each
// with the feature registry; tabs and panels obtain instances by type name
// (CSessionItemFeature::Acquire<T>) and never link to the implementing plug-in. Every interface
// adds no data, takes a property set at construction (ignored here) and names itself by its
// qualified class name in Type and type().
#include <QList>
#include <QString>
#include <string>

#include "acc_coord_conv.h"
#include "core_expected.h"
#include "core_progress_info.h"
#include "core_properties.h"
#include "math_vec_inlines.h"
#include "qui_export.h"
#include "qui_session_item_feature.h"
#include "qui_session_item_ref.h"

// The part every interface shares.
#define TQQUI_SIF_COMMON(Name)                        \
 public:                                              \
  static const QString Type;                          \
  explicit Name(const tqcore::CProperties& properties); \
  ~Name() override;                                   \
  QString type() const override;

// An interface whose one operation is held in reserve: nothing implements or calls it.
#define TQQUI_SIF_RESERVED(Name)                                   \
  class TQQUI_API Name : public CSessionItemFeature {              \
    TQQUI_SIF_COMMON(Name)                                         \
    virtual void reserved() = 0;                                   \
  };

// A viewer pair: show the items' data in the viewer widget, and clear it (the name is not read
// by the implementations; callers pass the feature type name or their own instance name).
#define TQQUI_SIF_ADD_REMOVE(add, remove)                                       \
  virtual tqcore::CExpected<bool> add(const QList<CSessionItemRef>& items) = 0; \
  virtual tqcore::CExpected<bool> remove(const QString& name) = 0;

// A file exporter: writes the items to the file at path in the exporter's format.
#define TQQUI_SIF_EXPORT_FILE \
  virtual tqcore::CExpected<bool> exportFile(const QString& path, const QList<CSessionItemRef>& items) = 0;

namespace tqqui {

using SIFVec2 = tqmath::Vec<double, 2>;
using SIFVec3 = tqmath::Vec<double, 3>;

// Coordinate conversion for the product of an item. (row, column) and (easting, northing) are
// SIFVec2, (latitude, longitude, height) and earth-centred (x, y, z) SIFVec3. The conversions
// an implementation has not built answer zeros.
class TQQUI_API CSIFCoordinateConverter : public CSessionItemFeature {
  TQQUI_SIF_COMMON(CSIFCoordinateConverter)
  virtual tqcore::CExpected<bool> build(const CSessionItemRef& item, tqacc::CCoordConv::Type type,
                                        const tqcore::CProperties& properties) = 0;
  virtual bool convTypeIsInstalled(tqacc::CCoordConv::Type type);
  virtual SIFVec2 latlonh2rowcol(const SIFVec3& latLonH);
  virtual SIFVec3 rowcol2latlonh(const SIFVec2& rowCol);
  virtual SIFVec3 cartesian2latlonh(const SIFVec3& xyz);
  virtual SIFVec3 latlonh2cartesian(const SIFVec3& latLonH);
  virtual SIFVec3 rowcol2cartesian(const SIFVec2& rowCol);
  virtual SIFVec2 cartesian2rowcol(const SIFVec3& xyz);
  virtual SIFVec2 latlonh2utm(const SIFVec3& latLonH);
  virtual SIFVec3 utm2latlonh(const SIFVec2& eastingNorthing, const int& zone, const bool& north);
};

class TQQUI_API CSIFCustomPlot : public CSessionItemFeature {
  TQQUI_SIF_COMMON(CSIFCustomPlot)
  // Draws a plot of the items as the description asks.
  virtual tqcore::CExpected<QString> plot(const QList<CSessionItemRef>& items, const tqcore::CProperties& description) = 0;
  // Hides the plot.
  virtual tqcore::CExpected<bool> plotRemove(const QString& name) = 0;
};

class TQQUI_API CSIFIncidenceAngle : public CSessionItemFeature {
  TQQUI_SIF_COMMON(CSIFIncidenceAngle)
  virtual tqcore::CExpected<bool> build(const CSessionItemRef& item, const tqcore::CProperties& properties) = 0;
  // 0.0 unless an implementation computes it.
  virtual double incidenceAngle(const SIFVec2& rowColumn);
};

TQQUI_SIF_RESERVED(CSIFDataSetVisualizer)

class TQQUI_API CSIFExportCSV : public CSessionItemFeature {
  TQQUI_SIF_COMMON(CSIFExportCSV)
  TQQUI_SIF_EXPORT_FILE
};

class TQQUI_API CSIFExportHDF5 : public CSessionItemFeature {
  TQQUI_SIF_COMMON(CSIFExportHDF5)
  TQQUI_SIF_EXPORT_FILE
  // Progress of the running export.
  virtual tqcore::CProgressInfo progressInfo() = 0;
  // The writer script that exportFile loads from the configured scripts folder.
  virtual void setScriptName(const std::string& name) = 0;
};

TQQUI_SIF_RESERVED(CSIFExportJPEG)
TQQUI_SIF_RESERVED(CSIFExportKML)
TQQUI_SIF_RESERVED(CSIFExportPDF)
TQQUI_SIF_RESERVED(CSIFExportPNG)
TQQUI_SIF_RESERVED(CSIFExportTIFF)

class TQQUI_API CSIFExportTXT : public CSessionItemFeature {
  TQQUI_SIF_COMMON(CSIFExportTXT)
  TQQUI_SIF_EXPORT_FILE
};

class TQQUI_API CSIFExportScript : public CSessionItemFeature {
  TQQUI_SIF_COMMON(CSIFExportScript)
  TQQUI_SIF_EXPORT_FILE
};

TQQUI_SIF_RESERVED(CSIFExportXLS)

class TQQUI_API CSIFImagePlotter : public CSessionItemFeature {
  TQQUI_SIF_COMMON(CSIFImagePlotter)
  TQQUI_SIF_ADD_REMOVE(plotAdd, plotRemove)
};

class TQQUI_API CSIFImagePreviewer : public CSessionItemFeature {
  TQQUI_SIF_COMMON(CSIFImagePreviewer)
  TQQUI_SIF_ADD_REMOVE(previewAdd, previewRemove)
};

class TQQUI_API CSIFImageVisualizer : public CSessionItemFeature {
  TQQUI_SIF_COMMON(CSIFImageVisualizer)
  // Shows the items' image on the render-server workspace named by workspace (A or B); first
  // and second are handed on in the implementation's notifications.
  virtual tqcore::CExpected<bool> visualize(const QString& workspace, const QString& first, const QString& second,
                                            const QList<CSessionItemRef>& items) = 0;
};

TQQUI_SIF_RESERVED(CSIFRawDataViewer)

class TQQUI_API CSIFRawDataViewerPlot : public CSessionItemFeature {
  TQQUI_SIF_COMMON(CSIFRawDataViewerPlot)
  TQQUI_SIF_ADD_REMOVE(plotAdd, plotRemove)
};

class TQQUI_API CSIFRawDataViewerTable : public CSessionItemFeature {
  TQQUI_SIF_COMMON(CSIFRawDataViewerTable)
  TQQUI_SIF_ADD_REMOVE(tableAdd, tableRemove)
};

class TQQUI_API CSIFRawDataViewerText : public CSessionItemFeature {
  TQQUI_SIF_COMMON(CSIFRawDataViewerText)
  TQQUI_SIF_ADD_REMOVE(textAdd, textRemove)
};

class TQQUI_API CSIFRawDataGetter : public CSessionItemFeature {
  TQQUI_SIF_COMMON(CSIFRawDataGetter)
  virtual tqcore::CExpected<bool> copy() = 0;
  // The raw-data text of each item with this feature's settings, joined with line breaks.
  virtual QString rawDataText(const QList<CSessionItemRef>& items) = 0;
};

class TQQUI_API CSIFSiDuplicator : public CSessionItemFeature {
  TQQUI_SIF_COMMON(CSIFSiDuplicator)
  // The id of a copy of item made under path.
  virtual tqcore::CExpected<unsigned> duplicate(const QString& path, unsigned item) = 0;
};

class TQQUI_API CSIFTensorSplitter : public CSessionItemFeature {
  TQQUI_SIF_COMMON(CSIFTensorSplitter)
  // Splits a multi-layer dataset item into items of its own (reserved: passed empty, not read).
  virtual tqcore::CExpected<bool> split(const QString& reserved, const QString& filePath, const QString& name,
                                        const QList<CSessionItemRef>& items, const tqcore::CProperties& properties) = 0;
};

}  // namespace tqqui
