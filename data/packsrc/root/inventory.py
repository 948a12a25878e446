# The items of the sample flow. A few frames after the map's own picture, the inventory and the
# equipment windows (inventorywindow.py) show what the player module holds, with the refine window
# (refinewindow.py, the sword in the first cell into the sword +9) and the cube window
# (cubewindow.py, the recipes the server sent) beside them; a run with a frame limit saves a
# picture of them ("inventory-"). Without a test server the sample fills the cells itself
# (player.SetItemData); with one the windows stay closed, the server's item packets not being read.
import sys
import dbg
import grp
import item
import player

main = sys.modules.get("__main__")
inventorywindow = sys.modules.get("inventorywindow") or main.LoadModule("inventorywindow")
refinewindow = sys.modules.get("refinewindow") or main.LoadModule("refinewindow")
cubewindow = sys.modules.get("cubewindow") or main.LoadModule("cubewindow")

OPEN_AFTER_MAP_SHOT_FRAMES = 3	# the map's picture is taken by a frame after its request
SHOT_AFTER_FRAMES = 6

# The sample's own items: (cell, vnum, count); the bow and the armour are two cells high.
SAMPLE_ITEMS = ((0, 10, 1), (1, 2000, 1), (2, 27001, 5), (3, 73001, 1), (4, 41001, 1), (7, 11200, 1), (10, 27001, 200),
	(item.EQUIPMENT_WEAPON, 19, 1), (item.EQUIPMENT_BODY, 11200, 1))
# The sample's refine: the item of the first cell into the sword +9, with potions, a cost and a chance.
SAMPLE_REFINE = (0, 19, ((27001, 2),), 1000, 50)

windows = {}
framesOpen = []

def FillSampleItems():
	for cell, vnum, count in SAMPLE_ITEMS:
		player.SetItemData(cell, vnum, count)

# The four windows, filled from the player module, and the sample's refine. The game's frame
# becomes the interface's bottom window first, so that these windows are drawn over it.
def OpenWindows():
	effects = sys.modules.get("effects")
	if effects and hasattr(effects, "DrawAsWindow"):
		effects.DrawAsWindow()
	windows["equipment"] = inventorywindow.EquipmentWindow(632, 150)
	windows["inventory"] = inventorywindow.InventoryWindow(816, 150)
	windows["refine"] = refinewindow.RefineWindow(520, 500)
	windows["cube"] = cubewindow.CubeWindow(760, 490)
	for name in ("equipment", "inventory"):
		windows[name].Refresh()
		windows[name].Show()
	windows["refine"].Open(*SAMPLE_REFINE)
	windows["cube"].Open()
	framesOpen.append(0)

def MapPictureTaken(map):
	shot = map.SNOW_SHOT_AFTER_FRAMES if map.IsSnowy() else map.SHOT_AFTER_FRAMES
	return getattr(map, "framesSinceOpen", 0) > shot + OPEN_AFTER_MAP_SHOT_FRAMES

def Update():
	map = sys.modules.get("map")
	if windows or not map or not getattr(map, "opened", False) or map.IsOnline() or not MapPictureTaken(map):
		return
	FillSampleItems()
	OpenWindows()

def Render():
	if not framesOpen:
		return
	framesOpen[0] += 1
	if framesOpen[0] == SHOT_AFTER_FRAMES and "--frames" in (getattr(main, "__COMMAND_LINE__", "") if main else "").split():
		success, path = grp.SaveScreenShotToPath("inventory-")
		if success:
			dbg.Tracen("inventory screen shot: %s" % path)
			print("inventory screen shot: %s" % path, flush=True)

def Close():
	if "cube" in windows:
		windows["cube"].Close()
	for window in windows.values():
		window.Destroy()
	windows.clear()
