// tq_script_run: scripts of built-in keywords run by a process of their own, as the engine
// loader starts them, checked against numpy and h5py.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acc_image2d_support.h"
#include "tq_test.h"

namespace {

namespace fs = std::filesystem;

// Runs tq_script_run in folder dir on the script text (written to dir/script.txt).
tqtest::SProcessResult RunScript(const std::string& dir, const std::string& text) {
  tqtest::WriteFile(dir + "/script.txt", text);
  return tqtest::RunProcess({"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" script.txt", "sh", dir,
                             tqtest::BinPath("tq_script_run")});
}

bool HavePython(const char* modules) {
  if (!std::ifstream("/usr/bin/python3").good()) return false;
  return 0 == tqtest::RunProcess({"/usr/bin/python3", "-c", std::string("import ") + modules}).exitCode;
}

std::string Python(const std::string& dir, const std::string& program, const std::string& input = std::string()) {
  const auto r = tqtest::RunProcess(
      {"/usr/bin/python3", "-c", "import os, sys, numpy as np\nos.chdir(sys.argv[1])\n" + program, dir}, {}, input);
  EXPECT_EQ(0, r.exitCode) << r.err;
  return r.out;
}

TEST(ScriptRun, HelpListsTheBuiltInKeywords) {
  const std::string dir = tqtest::TempDir();
  auto r = RunScript(dir, "help");
  ASSERT_EQ(0, r.exitCode) << r.err;
  const std::vector<std::string> lines = tqtest::RegexSplit(r.out, "\n");
  ASSERT_EQ(33u, lines.size()) << r.out;
  EXPECT_EQ("Available keywords: ", lines.front());
  EXPECT_EQ("", lines.back());
  if (HavePython("sys")) {
    // The reviewer's check: byte-sorted names, each line name.ljust(w) + " | " + help.
    const auto check = tqtest::RunProcess(
        {"/usr/bin/python3", "-c",
         "import sys\nt = sys.stdin.read()\nassert t.startswith('Available keywords: \\n') and t.endswith('\\n\\n')\n"
         "ls = t[len('Available keywords: \\n'):-2].split('\\n')\nassert len(ls) == 31, len(ls)\n"
         "names = [l.split(' ')[0] for l in ls]\nassert names == sorted(names, key=lambda s: s.encode())\n"
         "w = max(len(n) for n in names)\n"
         "assert all(l.startswith(n.ljust(w) + ' | ') for n, l in zip(names, ls))\nprint('ok')\n"},
        {}, r.out);
    EXPECT_EQ("ok\n", check.out) << check.err;
  }
  r = RunScript(dir, "help tools.hd.load");
  ASSERT_EQ(0, r.exitCode) << r.err;
  char file[128];
  char output[128];
  std::snprintf(file, sizeof file, "%30s %s %s\n", "file", "string", "Local input");
  std::snprintf(output, sizeof output, "%30s %s %s\n", "@output#0", "hdloader", "Output channel");
  EXPECT_EQ(std::string("INPUTs:\n") + file + "OUTPUTs:\n" + output + "STEPs:\n\n", r.out);
}

TEST(ScriptRun, AFailingStatementGivesItsMessageAndLine) {
  const std::string dir = tqtest::TempDir();
  const auto r = RunScript(dir, "\n# comment\ntools.image.list\nno.such.keyword a\nhelp\n");
  EXPECT_EQ(1, r.exitCode);
  EXPECT_EQ(0u, r.err.find("Not found (line 3)\n")) << r.err;
  // The builder reports the missing output slot first.
  const auto bad = RunScript(dir, "tools.image.create w:uint64=4 h:uint64=4 pixel-type:string=GRAY9");
  EXPECT_EQ(1, bad.exitCode);
  EXPECT_EQ(0u, bad.err.find("Error while getting output: Not found\nInvalid pixel type (line 0)\n")) << bad.err;
}

TEST(ScriptRun, StoreItemsAndTheirKeys) {
  const std::string dir = tqtest::TempDir();
  const auto r = RunScript(dir,
                           "tools.store.create region:string=R data:string=D @global#0:uint64=G\n"
                           "tools.store.create region:string=R @global#0:uint64=H\n");
  EXPECT_EQ(1, r.exitCode);
  EXPECT_EQ(0u, r.err.find("Store item not created (line 1)\n")) << r.err;
}

TEST(ScriptRun, ImagesThroughKeywordsMatchNumpy) {
  if (!HavePython("numpy")) GTEST_SKIP() << "python3 with numpy missing";
  const std::string dir = tqtest::TempDir();
  Python(dir,
         "np.arange(20, dtype='<f4').reshape(4, 5).tofile('a.tgx')\n"
         "open('a.tgx.info', 'w').write('size=4x5\\npixel-type=REAL32\\n')\n");
  const auto r = RunScript(dir,
                           "tools.image.load @output#0:image=A file:string=a.tgx\n"
                           "tools.image.subimage @input#0:image=A @output#0:image=S box:vec4f=[1,1,3,2]\n"
                           "tools.image.convert @input#0:image=S pixel-type:string=REAL64 filename:string=s64.tgx\n"
                           "tools.image.info @input#0:image=A @output#0:buffer=I\n"
                           "tools.image.create @output#0:image=C @input#0:buffer=I filename:string=c.tgx\n"
                           "tools.image.list\n"
                           "tools.image.unload @input#0:image=A\n");
  ASSERT_EQ(0, r.exitCode) << r.out << r.err;
  EXPECT_NE(std::string::npos, r.out.find(" 5x4 REAL32 (id=1)")) << r.out;
  std::vector<std::string> listed;
  for (const std::string& line : tqtest::RegexSplit(r.out, "\r?\n"))
    if (tqtest::RegexMatch(line, "^[0-9a-f]{8} \\S+$")) listed.push_back(line);
  EXPECT_EQ(3u, listed.size()) << r.out;
  EXPECT_EQ("True\nTrue\n",
            Python(dir,
                   "a = np.arange(20, dtype='<f4').reshape(4, 5)\n"
                   "print(open('s64.tgx', 'rb').read() == a[1:3, 1:4].astype('<f8').tobytes())\n"
                   "print(open('c.tgx', 'rb').read() == bytes(80) and 'pixel-type=REAL32' in open('c.tgx.info').read())\n"));
}

// Reader plug-ins of the build, copied into a plug-in tree of the test's own.
bool InstallReader(const std::string& dir, const std::string& plugin) {
  const std::string from = std::string(TQ_BUILD_PLUGIN_ROOT) + "/iofilters/" + plugin;
  if (!fs::exists(from)) return false;
  fs::create_directories(dir + "/iofilters");
  fs::copy_file(from, dir + "/iofilters/" + plugin);
  return true;
}

TEST(ScriptRun, MergedBandsAndHDFilesThroughTheReaderPlugin) {
  if (!HavePython("numpy, h5py")) GTEST_SKIP() << "python3 with numpy and h5py missing";
  if (!std::ifstream("/usr/bin/h5dump").good()) GTEST_SKIP() << "h5dump missing";
  const std::string dir = tqtest::TempDir();
  if (!InstallReader(dir, "tq_orvantis_io_h5.so")) GTEST_SKIP() << "HDF5 plug-in not built";
  Python(dir,
         "for i in range(3):\n"
         "    (np.arange(30, dtype='<f4').reshape(5, 6) + 100 * i).tofile('b%d.tgx' % i)\n"
         "    open('b%d.tgx.info' % i, 'w').write('size=5x6\\npixel-type=REAL32\\n')\n"
         "open('names.txt', 'w').write('red\\nnir\\nswir\\n')\n");
  auto r = RunScript(dir,
                     "tools.image.merge output_file:string=m.tgx image_files:vector<string>=[b0.tgx,b1.tgx,b2.tgx]\n"
                     "tools.image.load @output#0:image=M file:string=m.tgx\n"
                     "tools.image.3d_to_hd @input#0:image=M layers_filename:string=names.txt output_filename:string=k.h5\n");
  ASSERT_EQ(0, r.exitCode) << r.out << r.err;
  EXPECT_NE(std::string::npos, r.out.find("Exported.")) << r.out;
  const auto attributes = tqtest::RunProcess({"/usr/bin/h5dump", "-A", dir + "/k.h5"});
  const size_t producer = attributes.out.find("ATTRIBUTE \"Producer\"");
  ASSERT_NE(std::string::npos, producer) << attributes.out;
  const std::string block = attributes.out.substr(producer, attributes.out.find("ATTRIBUTE ", producer + 1) - producer);
  EXPECT_NE(std::string::npos, block.find("\"TqOrvantis\"")) << block;
  const auto nir = tqtest::RunProcess({"/usr/bin/h5dump", "-d", "/nir", "-b", "LE", "-o", dir + "/nir.bin", dir + "/k.h5"});
  EXPECT_EQ(0, nir.exitCode) << nir.err;
  EXPECT_EQ(tqtest::ReadFile(dir + "/b1.tgx"), tqtest::ReadFile(dir + "/nir.bin"));
  EXPECT_EQ("True\nTrue\n",
            Python(dir,
                   "b = [np.fromfile('b%d.tgx' % i, dtype='<f4').reshape(5, 6) for i in range(3)]\n"
                   "print(open('m.tgx', 'rb').read() == np.stack(b, -1).tobytes())\n"
                   "print('multilayer.layout=BIP' in open('m.tgx.info').read())\n"));

  r = RunScript(dir,
                "tools.hd.load @output#0:hdloader=K file:string=k.h5\n"
                "tools.hd.datasets @input#0:hdloader=K\n"
                "tools.hd.list\n"
                "tools.hd.datasets.dump @input#0:hdloader=K\n"
                "tools.hd.unload @input#0:hdloader=K\n"
                "tools.hd.datasets @input#0:hdloader=K\n");
  EXPECT_EQ(1, r.exitCode);
  EXPECT_EQ(0u, r.err.find("Invalid HDLoader (line 5)\n")) << r.err;
  std::vector<std::string> datasetLines;
  std::vector<std::string> listLines;
  for (const std::string& line : tqtest::RegexSplit(r.out, "\n")) {
    if (tqtest::RegexMatch(line, "^ +\\S+ REAL32$")) datasetLines.push_back(line);
    if (tqtest::RegexMatch(line, "^[0-9a-f]{8} \\S+$")) listLines.push_back(line.substr(0, 8));
  }
  EXPECT_EQ(3u, datasetLines.size()) << r.out;
  ASSERT_EQ(2u, listLines.size()) << r.out;
  EXPECT_EQ(listLines[0], listLines[1]);
  // The dumps, in listing order, hold the bands the datasets were made from.
  EXPECT_EQ("True\n",
            Python(dir,
                   "import glob, h5py\n"
                   "names = [l.split()[0].lstrip('/') for l in sys.stdin.read().splitlines() if l.endswith(' REAL32')]\n"
                   "dumps = sorted(glob.glob('*-dumped-dataset-*.tgx'), key=lambda p: p[9:])\n"
                   "f = h5py.File('k.h5', 'r')\n"
                   "print(len(dumps) == 3 and all(open(p, 'rb').read() == f[n][()].astype('<f4').tobytes()"
                   " for p, n in zip(dumps, names)))\n",
                   r.out));
}

TEST(ScriptRun, WriterStatementsBuildOneFile) {
  if (!std::ifstream("/usr/bin/h5dump").good()) GTEST_SKIP() << "h5dump missing";
  const std::string dir = tqtest::TempDir();
  if (!InstallReader(dir, "tq_orvantis_io_h5.so")) GTEST_SKIP() << "HDF5 plug-in not built";
  // A failed command drops the writer's statements, not the file it builds.
  auto r = RunScript(dir,
                     "tools.hd.writer create_file w.h5\n"
                     "tools.hd.writer add_group /g\n"
                     "tools.hd.writer no_such_command\n");
  EXPECT_EQ(1, r.exitCode);
  EXPECT_NE(std::string::npos, r.err.find("(line 2)")) << r.err;
  r = RunScript(dir,
                "tools.hd.writer create_file w.h5\n"
                "tools.hd.writer add_group /g\n"
                "tools.hd.writer add_group /g/h\n"
                "tools.hd.writer write_file\n"
                "tools.hd.writer\n");
  EXPECT_EQ(1, r.exitCode);
  EXPECT_EQ(0u, r.err.find("Empty hd writer command (line 4)\n")) << r.err;
  const auto dump = tqtest::RunProcess({"/usr/bin/h5dump", "-n", dir + "/w.h5"});
  EXPECT_EQ(0, dump.exitCode) << dump.err;
  EXPECT_NE(std::string::npos, dump.out.find(" group      /g/h")) << dump.out;
}

}  // namespace
