// The sample's item windows (data/packsrc/root/inventorywindow.py, refinewindow.py, cubewindow.py
// and the sample flow's part inventory.py) drawn by the real client over the sample's "ui" and
// "locale" archives: the cells the player module holds with their icons and counts, the equipment,
// the refine and the cube windows, each part of the screen against its golden.
#include "ClientTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace client_test;
namespace fs = std::filesystem;

#if defined(K4_SAMPLE_PACKS)
namespace
{
	std::string Log() { return ReadText("syserr.txt") + ReadText("run.out"); }

	// The sample's modules loaded as its main script loads them; the part fills the cells and
	// opens its windows; checks of what the windows show are printed, and a shot is taken once
	// the icons are drawn. Then the windows close (the cube's handler let go).
	const char c_szSystem[] = R"(
import sys
import app
import dbg
import grp
import pack
import player
import wndMgr

def LoadModule(name):
	if name in sys.modules:
		return sys.modules[name]
	module = type(sys)(name)
	sys.modules[name] = module
	exec(compile(pack.Get(name + ".py").decode("cp1254"), name + ".py", "exec"), module.__dict__)
	return module

app.Create("item windows", 1024, 768, 1)
wndMgr.SetScreenSize(1024, 768)
if not app.LoadLocaleData(app.GetLocalePath()):
	raise RuntimeError("no locale")
inventory = LoadModule("inventory")
inventory.FillSampleItems()
inventory.OpenWindows()
inventory.ShowWindows()
windows = inventory.windows
grid = windows["inventory"].grid
equipment = windows["equipment"].slots
print("cells: %r" % [(cell, player.GetItemIndex(cell), player.GetItemCount(cell)) for cell in (0, 1, 2, 7, 10, 274, 270)])
print("slots: %r" % [wndMgr.HasSlot(grid, cell) for cell in (0, 44, 45)])
print("cube: %d recipes, chosen %d" % (len(windows["cube"].recipes), windows["cube"].chosen))

class Handler:
	frames = 0
	def Update(self, x, y):
		pass
	def Render(self):
		inventory.Render()
		self.frames += 1
		if self.frames == 4:
			if grp.SaveScreenShotToPath("shots/items_")[0] != 1:
				raise RuntimeError("no shot")
		if self.frames == 7:
			app.Exit()
app.SetMouseHandler(Handler())
app.Loop()
app.SetMouseHandler(None)
import net
refines = []
net.SendRefinePacket = lambda cell, refineType: refines.append((cell, refineType))
inventory.IsOnline = lambda: True
for args in ((0, 19, 1000, 50, 0), (0, 19, 2000, 40, 0, 3)):
	inventory.OnGameCall("OpenRefineDialog", args)
	windows["refine"].Refine()
print("refines: %r" % refines)
inventory.Close()
print("closed: %d windows" % len(inventory.windows))
)";
}

TEST(SampleItemWindows, TheInventoryEquipmentRefineAndCubeWindowsShowThePlayersItems)
{
	fs::create_directories("run/shots");
	fs::current_path("run");
	const fs::path c_kRoot = fs::path(K4_SOURCE_DIR) / "data/packsrc/root";
	std::vector<std::pair<std::string, std::string>> kFiles = {
		{"arial.ttf", ReadText("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")}};
	for (const char* c_szName : {"inventory.py", "inventorywindow.py", "refinewindow.py", "cubewindow.py"})
		kFiles.push_back({c_szName, ReadText((c_kRoot / c_szName).string())});
	ASSERT_TRUE(BuildPacks(c_szSystem, kFiles)) << ReadText("run.out");
	for (const char* c_szArchive : {"ui.pck", "locale.pck"})
		fs::copy_file(fs::path(K4_SAMPLE_PACKS) / c_szArchive, fs::path("pack") / c_szArchive);
	WriteText("pack/Index", "PACK\n*\nui\n*\nlocale\n");
	fs::copy_file(K4_SAMPLE_LOCALE, "locale.cfg");
	EXPECT_EQ(RunCommand(std::string("K4_FIXED_FRAME_MS=16 ") + K4_CLIENT_PROGRAM), 0) << Log();
	const std::string c_strOut = ReadText("run.out");
	// What the part set is what the player module holds; the grid has the page's 45 cells.
	EXPECT_NE(c_strOut.find("cells: [(0, 10, 1), (1, 2000, 1), (2, 27001, 5), (7, 11200, 1), (10, 27001, 200), (274, 19, 1), (270, 11200, 1)]"),
	          std::string::npos) << c_strOut;
	EXPECT_NE(c_strOut.find("slots: [1, 1, 0]"), std::string::npos) << c_strOut;
	// No server sent recipes: the cube's list is empty and nothing is chosen.
	EXPECT_NE(c_strOut.find("cube: 0 recipes, chosen -1"), std::string::npos) << c_strOut;
	// The refine dialog of header 95 sends type 0; that of header 119 sends the server's type.
	EXPECT_NE(c_strOut.find("refines: [(0, 0), (0, 3)]"), std::string::npos) << c_strOut;
	EXPECT_NE(c_strOut.find("closed: 0 windows"), std::string::npos) << c_strOut;
	EXPECT_EQ(OtherErrorLines(ReadText("syserr.txt")), "") << Log();
	std::string strShot;
	for (const auto& c_rkEntry : fs::directory_iterator("shots"))
		if (c_rkEntry.path().extension() == ".jpg")
			strShot = c_rkEntry.path().string();
	ASSERT_FALSE(strShot.empty()) << Log();
	// The equipment and the inventory (632..992 x 150..476), the cube and the refine windows
	// (280..752 x 430..700, above the taskbar).
	EXPECT_TRUE(ShotRectMatchesGolden(strShot, 632, 150, 360, 326, "sample_inventory", 8)) << Log();
	EXPECT_TRUE(ShotRectMatchesGolden(strShot, 280, 430, 472, 270, "sample_refine_cube", 8)) << Log();
}
#endif
