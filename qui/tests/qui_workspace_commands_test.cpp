// The workspace command table and the image operations.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <cstring>
#include <string>
#include <vector>

#include "qui_test_support.h"
#include "qui_workspace.h"
#include "qui_workspace_support.h"

namespace {

using quitest::PacketIs;

class CTestWorkspace : public tqqui::CCSWorkspace {
 public:
  CTestWorkspace() : tqqui::CCSWorkspace("/opt/tq/bin/tq_render_server_ui", "/opt/tq/etc/app.cfg", false) {}
  using tqqui::CCSWorkspace::slotOnTimeout;
};

class WorkspaceCommandTest : public quitest::CLinkFixture {
 protected:
  CTestWorkspace workspace;
};

QByteArray Bytes(const void* p, int n) { return QByteArray(static_cast<const char*>(p), n); }

TEST_F(WorkspaceCommandTest, EveryCommandReachesItsGroupPropertyTypeAndRoute) {
  struct SCase {
    const char* command;
    const char* group;
    const char* property;
    const char* type;
    int args;
    bool direct;
  };
  const SCase cases[] = {
      {"move_to", "full_res_B", "move_to", "Point2Df", 1, false},
      {"generate_aoi", "layer_man_B", "shape_generate", "geometry", 1, false},
      {"destroy_aoi", "layer_man_B", "shape_destroy", "gcp_id", 1, false},
      {"show_aoi", "layer_man_B", "shape_show", "gcp_id", 1, false},
      {"hide_aoi", "layer_man_B", "shape_hide", "gcp_id", 1, false},
      {"change_aoi", "layer_man_B", "shape_change", "geometry", 1, false},
      {"move_to_aoi", "layer_man_B", "shape_focus", "gcp_id", 1, false},
      {"select_aoi", "layer_man_B", "shape_select", "gcp_id", 1, false},
      {"deselect_aoi", "layer_man_B", "shape_deselect", "gcp_id", 1, false},
      {"set_name_aoi", "layer_man_B", "shape_name", "gcp_id_and_name", 2, false},
      {"set_geo_info_aoi", "layer_man_B", "shape_geo_info", "gcp_id_and_geo_info", 2, false},
      {"set_color_aoi", "layer_man_B", "shape_color", "gcp_id_and_color", 2, false},
      {"theta_az", "theta_az_B", "angle", "float32", 1, false},
      {"theta_rg", "theta_rg_B", "angle", "float32", 1, false},
      {"shape_property", "layer_man_B", "shape_property", "gcp_id_propdescriptor", 2, false},
      {"max_aoi", "layer_man_B", "shape_maximum", "gcp_id", 1, true},
      {"max_aoi_box", "layer_man_B", "shape_maximum_box", "gcp_id_and_uint64", 2, true},
      {"ambiguities_aoi", "layer_man_B", "shape_ambiguities", "gcp_id_and_hdkeymappath", 2, true},
      {"roi_show", "roi_B", "show", "gcp_id", 1, false},
      {"roi_hide", "roi_B", "hide", "gcp_id", 1, false},
      {"roi_zoom", "roi_B", "zoom", "float32", 1, true},
      {"keyb_hi", "full_res_B", "keyb_hi", "string", 1, false},
      {"keyb_lv", "full_res_B", "keyb_lv", "string", 1, false},
      {"keyb_iv", "roi_B", "keyb_iv", "string", 1, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.command);
    manager.scheduled.clear();
    // One argument short: nothing at all.
    workspace.commandSend("B", c.command, QList<QVariant>{QByteArray("a")}.mid(0, c.args - 1));
    workspace.slotOnTimeout();
    EXPECT_TRUE(manager.scheduled.empty());
    // A spare argument beyond the minimum is ignored.
    workspace.commandSend("B", c.command, {QByteArray("first"), QString("second"), QByteArray("spare")});
    const std::string payload = c.args == 2 ? "firstsecond" : "first";
    if (c.direct) {
      ASSERT_EQ(manager.scheduled.size(), 1u);
    } else {
      EXPECT_TRUE(manager.scheduled.empty());
      workspace.slotOnTimeout();
      ASSERT_EQ(manager.scheduled.size(), 1u);
    }
    EXPECT_TRUE(PacketIs(manager.scheduled[0], c.group, c.property, c.type, payload));
  }
  EXPECT_TRUE(logger.lines.empty());
}

TEST_F(WorkspaceCommandTest, RoiZoomIsOneDirectFloatPacket) {
  const float zoom = 2.5f;
  workspace.commandSend("A", "roi_zoom", {Bytes(&zoom, sizeof(zoom))});
  ASSERT_EQ(manager.requests.size(), 1u);
  ASSERT_EQ(manager.scheduled.size(), 1u);
  EXPECT_TRUE(PacketIs(manager.scheduled[0], "roi_A", "zoom", "float32", std::string(reinterpret_cast<const char*>(&zoom), 4)));
}

TEST_F(WorkspaceCommandTest, SetNameNeedsIdAndName) {
  const uint64_t id = 0x0102030405060708ull;
  workspace.commandSend("B", "set_name_aoi", {Bytes(&id, sizeof(id))});
  workspace.slotOnTimeout();
  EXPECT_TRUE(manager.requests.empty());
  EXPECT_TRUE(manager.scheduled.empty());
  workspace.commandSend("B", "set_name_aoi", {Bytes(&id, sizeof(id)), QString("north field")});
  workspace.slotOnTimeout();
  ASSERT_EQ(manager.scheduled.size(), 1u);
  const std::string expected = std::string(reinterpret_cast<const char*>(&id), 8) + "north field";
  EXPECT_TRUE(PacketIs(manager.scheduled[0], "layer_man_B", "shape_name", "gcp_id_and_name", expected));
}

TEST_F(WorkspaceCommandTest, UnknownCommandIsLoggedWithItsSpelling) {
  for (const char* name : {"MOVE_TO", "", "move_to "}) {
    SCOPED_TRACE(name);
    logger.lines.clear();
    workspace.commandSend("A", name, {QByteArray(8, '\0')});
    workspace.slotOnTimeout();
    EXPECT_TRUE(logger.has(std::string("UKNOWN COMMAND = ") + name));
  }
  EXPECT_TRUE(manager.requests.empty());
  EXPECT_TRUE(manager.scheduled.empty());
}

TEST_F(WorkspaceCommandTest, ImageSetClearsFirstThenSetsAndNotifies) {
  quitest::CEventRecorder events({tqqui::CCSWorkspace::kEV_IMAGE_ADDED, tqqui::CCSWorkspace::kEV_IMAGE_CLEARED,
                                  tqqui::CCSWorkspace::kEV_IMAGE_REMOVED});
  workspace.imageSet("A", "store:key/1");
  ASSERT_EQ(manager.scheduled.size(), 2u);
  EXPECT_TRUE(PacketIs(manager.scheduled[0], "full_res_A", "image", "string", "@NO-IMAGE@"));
  EXPECT_TRUE(PacketIs(manager.scheduled[1], "full_res_A", "image", "string", "store:key/1"));
  ASSERT_EQ(events.received.size(), 1u);
  EXPECT_EQ(events.received[0].sender, "A");
  EXPECT_EQ(events.received[0].event, "tqqui::CCSWorkspace::ImgAdd");
  EXPECT_EQ(events.received[0].text, "store:key/1");

  manager.scheduled.clear();
  workspace.imageClr("B");
  ASSERT_EQ(manager.scheduled.size(), 1u);
  EXPECT_TRUE(PacketIs(manager.scheduled[0], "full_res_B", "image", "string", "@NO-IMAGE@"));
  ASSERT_EQ(events.received.size(), 2u);
  EXPECT_EQ(events.received[1].sender, "B");
  EXPECT_EQ(events.received[1].event, "tqqui::CCSWorkspace::ImgClr");
  EXPECT_EQ(events.received[1].text, "");
}

}  // namespace
