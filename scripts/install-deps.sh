#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; only what is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config ccache
  # core library
  libexpat1-dev libjsmn-dev
  # Qt UI kit
  qtbase5-dev
  # HDF5 reader and writer plug-in; h5dump, h5py and the HDF-EOS5 examples are its test oracles
  libhdf5-dev hdf5-tools libhe5-hdfeos-dev python3-h5py
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libglm-dev xxd python3 python3-numpy python3-scipy jq libxml2-utils
  valgrind
  # default coordinate-conversion engine (GeographicLib), its oracles (GeoConvert, cs2cs)
  libgeographiclib-dev geographiclib-tools proj-bin
  # image file oracles
  netpbm python3-pil
  # the statistics engine's benchmark anchor (gdalinfo -stats on a GeoTIFF)
  gdal-bin
  # TIFF/GeoTIFF plug-in (libtiff, libgeotiff; tiffinfo/tiffdump are test oracles)
  libtiff-dev libgeotiff-dev libtiff-tools
  # listgeo: GeoKey oracle of the TIFF writer tests
  geotiff-bin
  # JPEG and PNG plug-ins (libjpeg-turbo, libpng); ImageMagick's identify reads the JPEG quality in their tests
  libjpeg-dev libpng-dev imagemagick
  # FFT engine
  libfftw3-dev
  # OpenCL accelerator service; pocl gives a CPU device where no GPU driver is present
  ocl-icd-opencl-dev opencl-headers pocl-opencl-icd clinfo
  # the painter's 8x8 glyph table is generated from a console font at build time
  console-setup-linux
  # JPEG 2000 plug-in (OpenJPEG); opj_dump and opj_decompress are test oracles
  libopenjp2-7-dev libopenjp2-tools
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "[install-deps] installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
