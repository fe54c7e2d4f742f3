#include <string>
#include <vector>

#include "core_parser_object_loader.h"
#include "tq_test.h"

namespace {

struct Input {
  std::string type;
  std::vector<std::string> files;
  std::string count;
};

struct Proc {
  std::string task;
  std::vector<Input> inputs;
};

struct JobOrder {
  std::string processor;
  std::vector<Proc> procs;
};

const char* const kJOB_ORDER =
    "<?xml version=\"1.0\"?>\n"
    "<Ipf_Job_Order>\n"
    "  <Ipf_Conf>\n"
    "    <Processor_Name>L1_PROC</Processor_Name>\n"
    "    <Unknown_Tag>ignored</Unknown_Tag>\n"
    "  </Ipf_Conf>\n"
    "  <List_of_Ipf_Procs count=\"2\">\n"
    "    <Ipf_Proc>\n"
    "      <Task_Name>TaskA</Task_Name>\n"
    "      <List_of_Inputs count=\"2\">\n"
    "        <Input>\n"
    "          <File_Type>AUX_ORB</File_Type>\n"
    "          <List_of_File_Names count=\"2\">\n"
    "            <File_Name>/data/orbit\n_file.xml</File_Name>\n"
    "            <File_Name>/data/second.xml</File_Name>\n"
    "          </List_of_File_Names>\n"
    "        </Input>\n"
    "        <Input>\n"
    "          <File_Type count=\"1\">L0_RAW</File_Type>\n"
    "          <List_of_File_Names count=\"1\"><File_Name>/data/raw.bin</File_Name></List_of_File_Names>\n"
    "        </Input>\n"
    "      </List_of_Inputs>\n"
    "    </Ipf_Proc>\n"
    "    <Ipf_Proc>\n"
    "      <Task_Name>TaskB</Task_Name>\n"
    "    </Ipf_Proc>\n"
    "  </List_of_Ipf_Procs>\n"
    "</Ipf_Job_Order>\n";

// Tag sets for the job order: the root, processing steps nested in it, inputs nested in those.
void Configure(tqcore::CObjectLoader<JobOrder>& loader) {
  loader.registerTagSet<JobOrder>("Ipf_Job_Order")
      .accept("Processor_Name")
      .accept("Ipf_Proc")
      .defaultCreator()
      .setter([](JobOrder& o, const std::string& name, const auto&, const std::string& value) {
        if (name == "Processor_Name") o.processor += value;
      });
  loader.registerTagSet<Proc, JobOrder>("Ipf_Proc", "Ipf_Job_Order")
      .accept("Task_Name")
      .accept("Input")
      .defaultCreator()
      .setter([](Proc& p, const std::string& name, const auto&, const std::string& value) {
        if (name == "Task_Name") p.task += value;
      })
      .closer([](Proc& p, JobOrder* parent) { parent->procs.push_back(p); });
  loader.registerTagSet<Input, Proc>("Input", "Ipf_Proc")
      .accept("File_Type", {"count"})
      .accept("File_Name")
      .defaultCreator()
      .setter([](Input& in, const std::string& name, const tqcore::CAbstractTagSet::ValueAttributes& attrs,
                 const std::string& value) {
        if (name == "File_Type") {
          in.type += value;
          auto it = attrs.find("count");
          if (it != attrs.end()) in.count = it->second;
        }
        if (name == "File_Name") in.files.push_back(value);
      })
      .closer([](Input& in, Proc* parent) { parent->inputs.push_back(in); });
}

std::string WriteDoc(const std::string& name, const std::string& text) {
  const std::string path = tqtest::TempDir() + "/" + name;
  tqtest::WriteFile(path, text);
  return path;
}

TEST(ObjectLoader, JobOrderBecomesAThreeLevelTree) {
  tqcore::CObjectLoader<JobOrder> loader;
  Configure(loader);
  auto r = loader.load(WriteDoc("job.xml", kJOB_ORDER));
  ASSERT_FALSE(r.isError()) << r.error().messageOnly();
  const JobOrder& job = r.get();
  EXPECT_EQ("L1_PROC", job.processor);  // accepted inside the ignored Ipf_Conf
  ASSERT_EQ(2u, job.procs.size());
  EXPECT_EQ("TaskA", job.procs[0].task);
  EXPECT_EQ("TaskB", job.procs[1].task);
  EXPECT_TRUE(job.procs[1].inputs.empty());
  ASSERT_EQ(2u, job.procs[0].inputs.size());
  const Input& orbit = job.procs[0].inputs[0];
  EXPECT_EQ("AUX_ORB", orbit.type);
  // Line breaks inside a value vanish with the file's tabs and line feeds.
  EXPECT_EQ((std::vector<std::string>{"/data/orbit_file.xml", "/data/second.xml"}), orbit.files);
  EXPECT_EQ("L0_RAW", job.procs[0].inputs[1].type);
  EXPECT_EQ("1", job.procs[0].inputs[1].count);
  EXPECT_EQ((std::vector<std::string>{"/data/raw.bin"}), job.procs[0].inputs[1].files);
}

TEST(ObjectLoader, NestedTagSetFoundOnlyUnderItsParent) {
  tqcore::CObjectLoader<JobOrder> loader;
  Configure(loader);
  // An Input directly under the root is accepted by nobody: nothing is made for it.
  loader.registerTagSet<JobOrder>("Ipf_Job_Order").accept("Input");
  auto r = loader.load(WriteDoc("misplaced.xml",
                                "<Ipf_Job_Order><Input><File_Type>X</File_Type></Input></Ipf_Job_Order>"));
  ASSERT_FALSE(r.isError());
  EXPECT_TRUE(r.get().procs.empty());
  EXPECT_TRUE(r.get().processor.empty());
}

TEST(ObjectLoader, RootWithoutTagSetGivesDefault) {
  tqcore::CObjectLoader<JobOrder> loader;
  Configure(loader);
  auto r = loader.load(WriteDoc("other.xml", "<Other><Processor_Name>x</Processor_Name></Other>"));
  ASSERT_FALSE(r.isError());
  EXPECT_TRUE(r.get().processor.empty());
  EXPECT_TRUE(r.get().procs.empty());
}

TEST(ObjectLoader, Errors) {
  tqcore::CObjectLoader<JobOrder> loader;
  Configure(loader);
  auto missing = loader.load(tqtest::TempDir() + "/missing.xml");
  ASSERT_TRUE(missing.isError());
  EXPECT_STREQ("Could not open file", missing.error().messageOnly());
  auto broken = loader.load(WriteDoc("broken.xml", "<Ipf_Job_Order><Ipf_Proc><Task_Name>A</Task_Name>"));
  ASSERT_TRUE(broken.isError());
  EXPECT_STREQ("no element found", broken.error().messageOnly());
}

}  // namespace
