# The items of the sample flow. A few frames after the map's own picture, the inventory and the
# equipment windows (inventorywindow.py) hold what the player module holds, with the refine window
# (refinewindow.py, the sword in the first cell into the sword +9) and the cube window
# (cubewindow.py, the recipes the server sent); they stay hidden for a person (I shows the
# inventory with the equipment; each moves by its title bar), and a run that plays by itself (a
# frame limit) shows all four and saves a picture of them ("inventory-"). Without a test server
# the sample fills the cells itself (player.SetItemData) and then drops a potion beside the main
# character (below).
# With a test server the GAME window's calls drive them: the first inventory refresh that finds an
# item makes the inventory and equipment windows (shown at once by a run that plays by itself),
# every refresh fills them again, the server's
# refine dialog opens the refine window with the materials it appends, and the cube's open call
# the cube window. The sample uses the sword the server gives once (the server equips it), and
# when the cube's recipes have come it pictures the windows 30 frames later ("inventory-*.jpg", a
# run with a frame limit) and then picks up the item lying beside the character (the close one,
# then the list of the close ones) and makes the first recipe.
import sys
import wndMgr
import dbg
import grp
import item
import net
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
def MakeWindows():
	effects = sys.modules.get("effects")
	if effects and hasattr(effects, "DrawAsWindow"):
		effects.DrawAsWindow()
	# Their places on a 1024 x 768 screen; a wider one keeps the equipment and the inventory at
	# its right edge and the refine and cube windows about its middle, a taller one the refine
	# and cube windows as far from its bottom.
	dx, dy = wndMgr.GetScreenWidth() - 1024, wndMgr.GetScreenHeight() - 768
	windows["equipment"] = inventorywindow.EquipmentWindow(632 + dx, 150)
	windows["inventory"] = inventorywindow.InventoryWindow(816 + dx, 150)
	windows["refine"] = refinewindow.RefineWindow(520 + dx // 2, 460 + dy)
	windows["cube"] = cubewindow.CubeWindow(280 + dx // 2, 430 + dy)

# The windows made (hidden: I shows the inventory with the equipment) and the sample's drop
# counted from here; a run that plays by itself shows all four at once for its picture.
def OpenWindows():
	if not windows:
		MakeWindows()
	framesOpen.append(0)
	if PlaysByItself():
		ShowWindows()

def ShowWindows():
	for name in ("equipment", "inventory"):
		windows[name].Refresh()
		windows[name].Show()
	windows["refine"].Open(*SAMPLE_REFINE)
	windows["cube"].Open()

# A run with a frame limit, or a driver that plays the rest by pushed input.
def PlaysByItself():
	return "--frames" in (getattr(main, "__COMMAND_LINE__", "") if main else "").split() or \
		bool(getattr(main, "BOARDS_PLAY_BY_THEMSELVES", False))

# ---- with a test server: the GAME window's calls ----------------------------------------------------
SWORD = 10
SHOT_AFTER_RECIPES_FRAMES = 30
PICK_AFTER_FRAMES = 33
swordUsed = []
online = {"pick": 0}

def Note(text):
	dbg.Tracen("inventory: " + text)
	if sys.stdout:
		print("inventory: " + text, flush=True)

def HasItems():
	cells = list(range(player.INVENTORY_PAGE_SIZE)) + [cell for cell, left, top, cells in inventorywindow.EquipmentWindow.CELLS]
	return any(player.GetItemIndex(cell) for cell in cells)

def OpenOnlineWindows():
	MakeWindows()
	windows["cube"].onLoaded = OnRecipes
	if PlaysByItself():
		for name in ("equipment", "inventory"):
			windows[name].Show()

def RefreshOnline():
	if not windows:
		if not HasItems():
			return
		OpenOnlineWindows()
	for name in ("equipment", "inventory"):
		windows[name].Refresh()
	# The sword of an inventory cell is worn once: the server moves it into the weapon cell.
	for cell in range(player.INVENTORY_PAGE_SIZE):
		if player.GetItemIndex(cell) == SWORD and not swordUsed:
			swordUsed.append(cell)
			Note("using the sword of cell %d" % cell)
			net.SendItemUsePacket(cell)

# The recipes came with the rest of the server's burst: the windows' picture first, once the
# stream's held-off refresh (300 ms of the frame clock) has shown the server's cell moves and the
# bag has landed (the server waits for what follows), then the pick-up and the make request.
def OnRecipes():
	Note("%d recipes" % len(windows["cube"].recipes))
	online["pick"] = 1

def PickUpAndMake():
	Note("picking up and making the first recipe")
	player.PickCloseItem()
	player.PickCloseItemVector()
	windows["cube"].Make()

def OnGameCall(method, args):
	if not IsOnline():
		return
	if method in ("RefreshInventory", "RefreshEquipment"):
		RefreshOnline()
	elif not windows:
		return
	elif method == "OpenRefineDialog" and len(args) >= 4:
		# (cell, result, cost, chance, value 4) from header 95, the refine type after them from
		# header 119: the refine goes back to the server with that type.
		cell, result, cost, chance = args[:4]
		refineType = args[5] if len(args) >= 6 else 0
		windows["refine"].Open(cell, result, (), cost, chance, refineType)
	elif method == "AppendMaterialToRefineDialog" and len(args) == 2:
		windows["refine"].AppendMaterial(*args)
	elif method == "BINARY_CUBE_RENEWAL_OPEN":
		windows["cube"].Open()

def IsOnline():
	map = sys.modules.get("map")
	return bool(map and map.IsOnline())

def MapPictureTaken(map):
	shot = map.SNOW_SHOT_AFTER_FRAMES if map.IsSnowy() else map.SHOT_AFTER_FRAMES
	return getattr(map, "framesSinceOpen", 0) > shot + OPEN_AFTER_MAP_SHOT_FRAMES

def Update():
	map = sys.modules.get("map")
	if windows or not map or not getattr(map, "opened", False) or map.IsOnline() or not MapPictureTaken(map):
		return
	FillSampleItems()
	OpenWindows()

# ---- without a test server: an item dropped beside the main character --------------------------------
# A couple of frames after the windows' picture the sample drops a potion (item.CreateItem) beside
# the main character: it falls for 300 ms (about 19 frames of 16 ms) and lands with its label; a
# run with a frame limit saves it mid-fall ("game-items-fall-*.jpg") and landed ("game-items-*.jpg").
GROUND_VID = 9001
GROUND_VNUM = 27001
GROUND_OFFSET = (-150.0, 40.0)
DROP_AFTER_OPEN_FRAMES = 8
FALL_SHOT_AFTER_DROP_FRAMES = 4
LANDED_SHOT_AFTER_DROP_FRAMES = 28
groundVIDs = []

def DropSampleItem():
	x, y, z = player.GetMainCharacterPosition()
	item.CreateItem(GROUND_VID, GROUND_VNUM, x + GROUND_OFFSET[0], y + GROUND_OFFSET[1], z, 1)
	groundVIDs.append(GROUND_VID)
	Note("dropped %d beside the main character" % GROUND_VNUM)

def SaveGroundShot(prefix):
	success, path = grp.SaveScreenShotToPath(prefix)
	if success:
		dbg.Tracen("items screen shot: %s" % path)
		print("items screen shot: %s" % path, flush=True)

def RenderOffline():
	frame = framesOpen[0]
	if frame == DROP_AFTER_OPEN_FRAMES:
		DropSampleItem()
	if "--frames" not in (getattr(main, "__COMMAND_LINE__", "") if main else "").split():
		return
	if frame == DROP_AFTER_OPEN_FRAMES + FALL_SHOT_AFTER_DROP_FRAMES:
		SaveGroundShot("game-items-fall-")
	elif frame == DROP_AFTER_OPEN_FRAMES + LANDED_SHOT_AFTER_DROP_FRAMES:
		SaveGroundShot("game-items-")

def Render():
	if online["pick"]:
		online["pick"] += 1
		if online["pick"] == SHOT_AFTER_RECIPES_FRAMES and "--frames" in (getattr(main, "__COMMAND_LINE__", "") if main else "").split():
			SaveShot()
		elif online["pick"] == PICK_AFTER_FRAMES:
			PickUpAndMake()
	if not framesOpen:
		return
	framesOpen[0] += 1
	RenderOffline()
	if framesOpen[0] == SHOT_AFTER_FRAMES and "--frames" in (getattr(main, "__COMMAND_LINE__", "") if main else "").split():
		SaveShot()

def SaveShot():
	success, path = grp.SaveScreenShotToPath("inventory-")
	if success:
		dbg.Tracen("inventory screen shot: %s" % path)
		print("inventory screen shot: %s" % path, flush=True)

def Close():
	for vid in groundVIDs:
		item.DeleteItem(vid)
	del groundVIDs[:]
	if "cube" in windows and windows["cube"].shown:
		windows["cube"].Close()
	for window in windows.values():
		window.Destroy()
	windows.clear()
