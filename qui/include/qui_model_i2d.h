#pragma once
// tqqui::CModelI2D: the pixel values of one two-dimensional image as a Qt table, one row per
// image line and one column per pixel, each cell shaded by its place between the image's
// minimum and maximum. The model works on a 32-bit floating-point copy of the image and offers
// its rows to the view in batches of 100, so that large images open at once.
#include <QAbstractTableModel>
#include <string>

#include "acc_image2d.h"
#include "core_expected.h"
#include "qui_export.h"

namespace tqqui {

class TQQUI_API CModelI2D : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit CModelI2D(QObject* parent = nullptr);
  ~CModelI2D() override;

  // A failure (copy, conversion or histogram) is logged and raised as an alert; the model then
  // keeps its previous image.
  void setImage(const tqacc::CImage2D& image);
  tqacc::CImage2D image() const;

  // "precision" sets the decimals of the cells and widens the column titles.
  tqcore::CExpected<bool> setProperty(const std::string& key, const std::string& value);
  std::string property(const std::string& key, const std::string& fallback) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqqui
