# The sample's trade windows, boards of inventorywindow.py over the game frame with the window
# manager's slots for the items: the NPC shop (its tabs, a tab's 40 items with their icons and the
# price of the one to buy), the trade (both sides' items, gold, cheques and accepts), the storage
# box and the mall (their grids and the box's money), a page of the private-shop search and the
# switchbot's slots (the items of the switchbot's window, their state and the first wanted
# attribute). The GAME window's calls feed them (login hands them over, gamewindow its frames).
#
# With a test server, in a run that plays by itself (a frame limit, or a main script's
# BOARDS_PLAY_BY_THEMSELVES), the sample plays a trade by itself: when a shop opens it is pictured
# ("trade-shop-*.jpg", a run with a frame limit), then the sample buys slot 5 and sells cell 3;
# when a trade starts it puts the potion of cell 2 on the first place, 1000 Yang and 2 cheques,
# accepts once the other trader has, and at both accepts pictures the trade ("trade-exchange-")
# and asks for a search. When the search's page has come, the storage box and the mall are
# pictured with it ("trade-storage-"), then the search's second page ("trade-search-"); the sample
# then plays the storage box, the mall, the search and the switchbot through their windows' press
# handlers (PlayStorage) and leaves ("/quit"). Counted in drawn frames of the game (none while the
# loading screen covers it: a shop the server opens during the loading is pictured once it shows).
#
# The windows take the mouse: a press on a shop item buys it, an item of the inventory picked up
# and dropped (or pressed) on the shop's grid sells it, a press on a tab shows it and "Kapat" ends
# the shop; an item of the inventory dropped on the own side of the trade offers it on that place,
# and "Onayla" accepts. An item of the inventory dropped on the storage box puts it in (on that
# slot), an item of the box picked up and dropped on another slot moves it there, or on an
# inventory cell takes it out (so does a right press: into the first free cell), and the box's
# "Yatır" and "Çek" put in and take out 1000 Yang; the mall's items are taken out the same way. A
# press on a search result buys it, "<" and ">" turn the search's pages, "Kapat" closes the
# search. An item of the inventory dropped on a switchbot slot moves it into the switchbot's
# window there, and a press on a slot's state starts the slot (its wishes go to the server) or
# stops it. Escape closes each (the shop's end and the trade's exit tell the server).
import sys
import dbg
import exchange
import grp
import net
import player
import safebox
import shop
import switchbot
import wndMgr

main = sys.modules.get("__main__")
inventorywindow = sys.modules.get("inventorywindow") or main.LoadModule("inventorywindow")
CELL = inventorywindow.CELL
TOP = inventorywindow.TITLE_HEIGHT + 6
GREEN = 0xFF90FF90
GOLDEN = 0xFFF0D070

def Name(vnum):
	return inventorywindow.ItemName(vnum)

def CoinName(coinType):
	return "\u00c7ek" if coinType == 1 else "Yang"

class ShopWindow(inventorywindow.Board):
	COLUMNS, ROWS = 5, 8
	LEFT = 8
	GRID_TOP = TOP + 28
	BUY_SLOT = 5

	def __init__(self, x, y):
		inventorywindow.Board.__init__(self, "D\u00fckkan", x, y, self.LEFT * 2 + CELL * self.COLUMNS, self.GRID_TOP + CELL * self.ROWS + 52)
		self.grid = self.SlotWindow(wndMgr.RegisterGridSlotWindow, self.LEFT, self.GRID_TOP, CELL * self.COLUMNS, CELL * self.ROWS)
		wndMgr.ArrangeSlot(self.grid, 0, self.COLUMNS, self.ROWS, CELL, CELL, 0, 0)
		self.tab = 0
		self.AddButton(self.width // 2 - 40, "Kapat", self.End)

	# "Kapat": the shop ends (the server's end hides the window).
	def End(self):
		Note("ending the shop")
		if IsOnline():
			net.SendShopEndPacket()
		else:
			OnGameCall("EndShop", ())

	Escape = End

	def SelectSlot(self, name, slot, hasItem):
		holding = inventorywindow.Held()
		if holding and holding[0] == "inventory":
			inventorywindow.Release()
			Note("selling cell %d" % holding[1])
			net.SendShopSellPacket(holding[1])
			return
		if hasItem and not holding:
			position = self.tab * self.COLUMNS * self.ROWS + slot
			Note("buying slot %d" % position)
			net.SendShopBuyPacket(position)

	def Press(self, x, y):
		width = (self.width - 2 * self.LEFT) // 3
		if TOP <= y < TOP + 20 and self.LEFT <= x < self.LEFT + width * self.TabCount():
			self.ShowTab((x - self.LEFT) // width)

	def TabCount(self):
		return max(1, min(3, shop.GetTabCount()))

	# The tooltip's item: the shown tab's item at the slot.
	def ItemAt(self, name, slot):
		return shop.GetItemID(self.tab * self.COLUMNS * self.ROWS + slot)

	# The shown tab's 40 items; the shop's positions count tab by tab.
	def Refresh(self):
		base = self.tab * self.COLUMNS * self.ROWS
		for slot in range(self.COLUMNS * self.ROWS):
			inventorywindow.ShowItem(self.grid, slot, shop.GetItemID(base + slot), shop.GetItemCount(base + slot))

	def ShowTab(self, tab):
		self.tab = tab
		self.Refresh()

	def RenderContent(self):
		count = self.TabCount()
		width = (self.width - 2 * self.LEFT) // 3
		for tab in range(count):
			left = self.LEFT + width * tab
			grp.SetColor(grp.GenerateColor(0.3, 0.24, 0.12, 1.0) if tab == self.tab else grp.GenerateColor(0.12, 0.11, 0.09, 1.0))
			grp.RenderBar(self.x + left, self.y + TOP, width - 2, 20)
			grp.SetColor(grp.GenerateColor(*inventorywindow.GOLD))
			grp.RenderBox(self.x + left, self.y + TOP, width - 2, 20)
			name = shop.GetTabName(tab) if shop.GetTabCount() > 1 else "Mallar"
			self.Text(left + width // 2 - 1, TOP + 3, name or "", GOLDEN if tab == self.tab else 0xFFC0C0C0, True)
		for cell in range(self.COLUMNS * self.ROWS):
			self.Cell(self.LEFT + CELL * (cell % self.COLUMNS), self.GRID_TOP + CELL * (cell // self.COLUMNS))
		position = self.tab * self.COLUMNS * self.ROWS + self.BUY_SLOT
		vnum = shop.GetItemID(position)
		if vnum:
			coin = shop.GetTabCoinType(self.tab) if shop.GetTabCount() > 1 else 0
			price = shop.GetItemCheque(position) if coin == 1 else shop.GetItemPrice(position)
			self.Text(self.LEFT, self.GRID_TOP + CELL * self.ROWS + 4, "%s: %d %s" % (Name(vnum), price, CoinName(coin)))

class TradeWindow(inventorywindow.Board):
	COLUMNS, ROWS = 4, 3
	SIDE_WIDTH = CELL * COLUMNS
	LEFTS = (8, 8 + CELL * COLUMNS + 24)	# the own side, the other trader's
	GRID_TOP = TOP + 20

	def __init__(self, x, y):
		inventorywindow.Board.__init__(self, "Ticaret", x, y, self.LEFTS[1] + self.SIDE_WIDTH + 8, self.GRID_TOP + CELL * self.ROWS + 100)
		self.grids = []
		for left, name in zip(self.LEFTS, ("self", "target")):
			grid = self.SlotWindow(wndMgr.RegisterGridSlotWindow, left, self.GRID_TOP, self.SIDE_WIDTH, CELL * self.ROWS, name)
			wndMgr.ArrangeSlot(grid, 0, self.COLUMNS, self.ROWS, CELL, CELL, 0, 0)
			self.grids.append(grid)
		self.AddButton(self.width // 2 - 40, "Onayla", self.Accept)

	def Accept(self):
		Note("accepting the trade by the button")
		net.SendExchangeAcceptPacket()

	# Escape leaves the trade (the server's end hides the window; without one it hides).
	def Escape(self):
		Note("leaving the trade")
		if IsOnline():
			net.SendExchangeExitPacket()
		else:
			self.Hide()

	# An item of the inventory dropped on a place of the own side: offered there.
	def SelectSlot(self, name, place, hasItem):
		holding = inventorywindow.Held()
		if name != "self" or not holding or holding[0] != "inventory":
			return
		inventorywindow.Release()
		Note("offering cell %d on place %d" % (holding[1], place))
		net.SendExchangeItemAddPacket(INVENTORY_WINDOW, holding[1], place)

	def State(self):
		places = range(self.COLUMNS * self.ROWS)
		return (tuple((exchange.GetItemVnumFromSelf(p), exchange.GetItemCountFromSelf(p)) for p in places),
			tuple((exchange.GetItemVnumFromTarget(p), exchange.GetItemCountFromTarget(p)) for p in places),
			exchange.GetElkFromSelf(), exchange.GetElkFromTarget(), exchange.GetChequeFromSelf(), exchange.GetChequeFromTarget(),
			exchange.GetAcceptFromSelf(), exchange.GetAcceptFromTarget())

	def Refresh(self):
		for place in range(self.COLUMNS * self.ROWS):
			inventorywindow.ShowItem(self.grids[0], place, exchange.GetItemVnumFromSelf(place), exchange.GetItemCountFromSelf(place))
			inventorywindow.ShowItem(self.grids[1], place, exchange.GetItemVnumFromTarget(place), exchange.GetItemCountFromTarget(place))

	def RenderContent(self):
		sides = ((exchange.GetNameFromSelf() or player.GetName(), exchange.GetElkFromSelf(), exchange.GetChequeFromSelf(), exchange.GetAcceptFromSelf()),
			("%s (Sv. %d)" % (exchange.GetNameFromTarget(), exchange.GetLevelFromTarget()), exchange.GetElkFromTarget(),
			 exchange.GetChequeFromTarget(), exchange.GetAcceptFromTarget()))
		bottom = self.GRID_TOP + CELL * self.ROWS
		for left, (name, gold, cheque, accepted) in zip(self.LEFTS, sides):
			self.Text(left, TOP, name, GOLDEN)
			for place in range(self.COLUMNS * self.ROWS):
				self.Cell(left + CELL * (place % self.COLUMNS), self.GRID_TOP + CELL * (place // self.COLUMNS))
			self.Text(left, bottom + 6, "Yang: %d" % gold)
			self.Text(left, bottom + 22, "\u00c7ek: %d" % cheque)
			self.Text(left, bottom + 40, "Onaylad\u0131" if accepted else "Bekliyor", GREEN if accepted else 0xFFC0C0C0)

class StorageWindow(inventorywindow.Board):
	# The storage box (money shown, its two money buttons) or the mall: five cells a row, the rows
	# the server opened.
	COLUMNS = 5
	LEFT = 8
	MONEY_STEP = 1000

	def __init__(self, title, x, y, rows, mall):
		self.rows = max(1, min(9, rows))
		self.mall = mall
		self.kind = "mall" if mall else "safebox"
		inventorywindow.Board.__init__(self, title, x, y, self.LEFT * 2 + CELL * self.COLUMNS, TOP + CELL * self.rows + (30 if mall else 80))
		self.grid = self.SlotWindow(wndMgr.RegisterGridSlotWindow, self.LEFT, TOP, CELL * self.COLUMNS, CELL * self.rows)
		wndMgr.ArrangeSlot(self.grid, 0, self.COLUMNS, self.rows, CELL, CELL, 0, 0)
		if not mall:
			self.AddButton(6, "Yat\u0131r", self.SaveMoney)
			self.AddButton(self.width - 86, "\u00c7ek", self.WithdrawMoney)

	def Item(self, slot):
		if self.mall:
			return safebox.GetMallItemID(slot), safebox.GetMallItemCount(slot)
		return safebox.GetItemID(slot), safebox.GetItemCount(slot)

	# A press or a drop on a slot: the held inventory item goes into the box there, the held item
	# of the box moves there, or the slot's item is picked up (the mall's only to be taken out).
	def SelectSlot(self, name, slot, hasItem):
		holding = inventorywindow.Held()
		if holding:
			inventorywindow.Release()
			if holding[0] == "inventory" and not self.mall:
				Note("putting cell %d into the storage slot %d" % (holding[1], slot))
				net.SendSafeboxCheckinPacket(holding[1], slot)
			elif holding[0] == "safebox" and not self.mall and holding[1] != slot:
				Note("moving the storage slot %d to %d" % (holding[1], slot))
				net.SendSafeboxItemMovePacket(holding[1], slot, self.Item(holding[1])[1])
			return
		if hasItem:
			vnum = self.Item(slot)[0]
			inventorywindow.Hold(self.kind, slot, vnum, player.SLOT_TYPE_MALL if self.mall else player.SLOT_TYPE_SAFEBOX)

	# A right press takes the slot's item out into the first inventory cell it fits.
	def UnselectSlot(self, name, slot, hasItem):
		vnum = self.Item(slot)[0]
		cell = inventorywindow.FreeCell(inventorywindow.ItemIcon(vnum)[1]) if vnum else -1
		if cell < 0:
			return
		Note("taking %s slot %d out into cell %d" % (self.kind, slot, cell))
		getattr(net, inventorywindow.TAKE_OUT[self.kind])(slot, cell)

	# The money buttons: the net module reads the amount but defines no packet for either.
	def SaveMoney(self):
		Note("putting %d Yang into the storage" % self.MONEY_STEP)
		net.SendSafeboxSaveMoneyPacket(self.MONEY_STEP)

	def WithdrawMoney(self):
		Note("taking %d Yang out of the storage" % self.MONEY_STEP)
		net.SendSafeboxWithdrawMoneyPacket(self.MONEY_STEP)

	def Refresh(self):
		for slot in range(self.COLUMNS * self.rows):
			inventorywindow.ShowItem(self.grid, slot, *self.Item(slot))

	def RenderContent(self):
		for slot in range(self.COLUMNS * self.rows):
			self.Cell(self.LEFT + CELL * (slot % self.COLUMNS), TOP + CELL * (slot // self.COLUMNS))
		bottom = TOP + CELL * self.rows
		if not self.mall:
			self.Text(self.LEFT, bottom + 6, "Yang: %d" % safebox.GetMoney())
		self.Text(self.LEFT, bottom + (24 if not self.mall else 8), "%d yuva" % (safebox.GetMallSize() if self.mall else safebox.GetCurrentSafeboxSize()),
			0xFFA0A0A0)

class SearchWindow(inventorywindow.Board):
	# The search's current page: ten results (item, count, seller, price) and the page line.
	LINES = 10
	LEFT = 8

	def __init__(self, x, y):
		inventorywindow.Board.__init__(self, "Pazar Arama", x, y, 296, TOP + 18 * self.LINES + 64)
		self.AddButton(8, "<", lambda: self.Turn(-1))
		self.AddButton(108, ">", lambda: self.Turn(1))
		self.AddButton(208, "Kapat", self.Close)

	def Pages(self):
		return max(1, (shop.GetPrivateShopSearchResultMaxCount() + self.LINES - 1) // self.LINES)

	# "<" and ">": the page before or after (the search's results are all here: no request).
	def Turn(self, step):
		page = shop.GetPrivateShopSearchResultPage() + step
		if 1 <= page <= self.Pages():
			Note("showing the search's page %d" % page)
			net.SendPrivateShopSearchInfoSub(page)

	# A press on a result's line buys it (its line on the page).
	def Press(self, x, y):
		line = (y - TOP) // 18 if y >= TOP else -1
		if 0 <= line < self.LINES and shop.GetPrivateShopSearchResult(line)[0]:
			Note("buying the search's result %d" % line)
			net.SendPrivateShopSerchBuyItem(line)

	# "Kapat" and Escape: the search window closes, and the server is told.
	def Close(self):
		Note("closing the search")
		net.ClosePrivateShopSearchWindow()
		self.Hide()

	Escape = Close

	def RenderContent(self):
		for line in range(self.LINES):
			name, seller, count, price, cheque = shop.GetPrivateShopSearchResult(line)
			if not name:
				continue
			text = "%s x%d  %s" % (name, count, seller)
			self.Text(self.LEFT, TOP + 18 * line, text)
			self.Text(self.width - 60, TOP + 18 * line, "%d Yang" % price if not cheque else "%d \u00c7ek" % cheque, GOLDEN)
		page = shop.GetPrivateShopSearchResultPage()
		results = shop.GetPrivateShopSearchResultMaxCount()
		pages = self.Pages()
		self.Text(self.width // 2, TOP + 18 * self.LINES + 6, "Sayfa %d / %d  (%d sonu\u00e7)" % (page, pages, results), 0xFFA0A0A0, True)

class SwitchbotWindow(inventorywindow.Board):
	# The switchbot's slots: the item of the switchbot's window, its state, the first wanted attribute.
	WINDOW = 8	# the player's switchbot window
	SPACING = 64

	def __init__(self, x, y):
		inventorywindow.Board.__init__(self, "Efsun Botu", x, y, 16 + self.SPACING * switchbot.SLOT_COUNT - (self.SPACING - CELL) + 8 * 2 + 32,
			TOP + CELL + 48)
		# The slots' window covers the slots' row: a press on a state under it is the board's.
		self.slots = self.SlotWindow(wndMgr.RegisterSlotWindow, 0, TOP, self.width, CELL)
		for slot in range(switchbot.SLOT_COUNT):
			wndMgr.AppendSlot(self.slots, slot, self.Left(slot), 0, CELL, CELL)

	def Left(self, slot):
		return 16 + self.SPACING * slot

	# An item of the inventory dropped on a slot: moved into the switchbot's window there.
	def SelectSlot(self, name, slot, hasItem):
		holding = inventorywindow.Held()
		if not holding or holding[0] != "inventory":
			return
		inventorywindow.Release()
		Note("moving cell %d into the switchbot's slot %d" % (holding[1], slot))
		net.SendItemMovePacket(INVENTORY_WINDOW, holding[1], self.WINDOW, slot, player.GetItemCount(holding[1]))

	# A press on a slot's state (under the slot): a running slot stops, another starts.
	def Press(self, x, y):
		for slot in range(switchbot.SLOT_COUNT):
			left = self.Left(slot) - (self.SPACING - CELL) // 2
			if left <= x < left + self.SPACING and TOP + CELL <= y < TOP + CELL + 40:
				if switchbot.IsActive(slot):
					Note("stopping the switchbot's slot %d" % slot)
					switchbot.Stop(slot)
				else:
					Note("starting the switchbot's slot %d" % slot)
					switchbot.Start(slot)
				return

	def Refresh(self):
		for slot in range(switchbot.SLOT_COUNT):
			inventorywindow.ShowItem(self.slots, slot, player.GetItemIndex(self.WINDOW, slot), player.GetItemCount(self.WINDOW, slot))

	def RenderContent(self):
		for slot in range(switchbot.SLOT_COUNT):
			left = self.Left(slot)
			self.Cell(left, TOP)
			state = "Bitti" if switchbot.IsFinished(slot) else ("Aktif" if switchbot.IsActive(slot) else "Bo\u015fta")
			self.Text(left + CELL // 2, TOP + CELL + 4, state, GREEN if switchbot.IsActive(slot) else 0xFFA0A0A0, True)
			kind, value = switchbot.GetAttribute(slot, 0, 0)
			if kind:
				self.Text(left + CELL // 2, TOP + CELL + 22, "%d: +%d" % (kind, value), GOLDEN, True)

class TradeQuestion(inventorywindow.Board):
	# The other player's request: a question before the trade's window. "Evet" shows the trade,
	# "Hayır" and Escape leave it (the server is told; its end closes it).
	WIDTH, HEIGHT = 260, 96

	def __init__(self, x, y):
		inventorywindow.Board.__init__(self, "Ticaret", x, y, self.WIDTH, self.HEIGHT)
		self.AddButton(30, "Evet", lambda: Answer(True))
		self.AddButton(self.WIDTH - 110, "Hay\u0131r", lambda: Answer(False))

	def Escape(self):
		Answer(False)

	def RenderContent(self):
		self.Text(self.width // 2, TOP + 4, "%s ticaret istiyor." % (exchange.GetNameFromTarget() or "?"), GOLDEN, True)

# ---- the windows and the GAME window's calls -------------------------------------------------------
windows = {}
steps = {}			# a step's name: frames since it began
done = set()

def Note(text):
	dbg.Tracen("trade: " + text)
	if sys.stdout:
		print("trade: " + text, flush=True)

def Window(name):
	if name not in windows:
		effects = sys.modules.get("effects")
		if effects and hasattr(effects, "DrawAsWindow"):
			effects.DrawAsWindow()
		if name == "shop":
			windows[name] = ShopWindow(16, 40)
		elif name == "trade":
			windows[name] = TradeWindow(208, 40)
		elif name == "search":
			windows[name] = SearchWindow(208, 306)
		elif name == "question":
			windows[name] = TradeQuestion(382, 300)
		elif name == "switchbot":
			windows[name] = SwitchbotWindow(520, 40)
	return windows.get(name)

def OpenStorage(name, rows, mall):
	if name in windows:
		windows[name].Destroy()
	windows[name] = StorageWindow("Nesne Market" if mall else "Depo", 712 if mall else 520, 490, rows, mall)
	windows[name].Refresh()
	windows[name].Show()

def Begin(step):
	if step not in done:
		done.add(step)
		steps[step] = 0

def OnGameCall(method, args):
	if method == "StartShop":
		shop.Open(0, 0)
		window = Window("shop")
		window.ShowTab(0)
		window.Show()
		Begin("shop")
	elif method == "RefreshShop" and "shop" in windows:
		windows["shop"].Refresh()
	elif method == "EndShop":
		shop.Close()
		if "shop" in windows:
			windows["shop"].Hide()
	elif method == "StartExchange":
		# A run that plays by itself says yes at once; a person is asked first.
		if PlaysByItself():
			Answer(True)
		else:
			Note("%s asks for a trade" % exchange.GetNameFromTarget())
			Window("question").Show()
	elif method == "RefreshExchange" and "trade" in windows:
		windows["trade"].Refresh()
	elif method == "EndExchange":
		for name in ("question", "trade"):
			if name in windows:
				windows[name].Hide()
	elif method == "OpenSafeboxWindow" and args:
		OpenStorage("safebox", args[0], False)
	elif method == "RefreshSafebox" and "safebox" in windows:
		windows["safebox"].Refresh()
	elif method == "OpenMallWindow" and args:
		OpenStorage("mall", args[0], True)
	elif method == "RefreshMall" and "mall" in windows:
		windows["mall"].Refresh()
	elif method == "RefreshPShopSearchDialog" and len(args) == 2:
		Window("search").Show()
		Begin("storage" if "storage" not in done else "search")
	elif method in ("RefreshSwitchbotWindow", "RefreshSwitchbotItem"):
		window = Window("switchbot")
		window.Refresh()
		window.Show()

# The answer to the other player's request: the trade's window, or the trade left.
def Answer(yes):
	if "question" in windows:
		windows["question"].Hide()
	if not yes:
		Note("refusing the trade")
		if IsOnline():
			net.SendExchangeExitPacket()
		return
	window = Window("trade")
	window.Refresh()
	window.Show()
	Begin("trade")

def IsOnline():
	login = sys.modules.get("login")
	return bool(login and login.IsOnline())

def PlaysByItself():
	return IsOnline() and (HasFrameLimit() or bool(getattr(main, "BOARDS_PLAY_BY_THEMSELVES", False)))

def HasFrameLimit():
	return "--frames" in (getattr(main, "__COMMAND_LINE__", "") if main else "").split()

def SaveShot(prefix):
	if not HasFrameLimit():
		return
	success, path = grp.SaveScreenShotToPath(prefix)
	if success:
		dbg.Tracen("trade screen shot: %s" % path)
		print("trade screen shot: %s" % path, flush=True)

# The sample's own trade, frame by frame after each step began.
SHOT_AFTER_FRAMES = 6
STORAGE_SHOT_AFTER_FRAMES = 30	# the box's and the mall's held-off refreshes have come
SEARCH_REQUEST = (1, 0, 0, 0, 0, 0, 0, 0, 0, False)
INVENTORY_WINDOW = 1
TRADE_CELL = 2
SELL_CELL = 3
TRADE_GOLD = 1000
TRADE_CHEQUES = 2

def Step(step, frame):
	if step == "shop":
		if frame == SHOT_AFTER_FRAMES:
			SaveShot("trade-shop-")
		elif frame == SHOT_AFTER_FRAMES + 2:
			Note("buying slot %d and selling cell %d" % (ShopWindow.BUY_SLOT, SELL_CELL))
			net.SendShopBuyPacket(ShopWindow.BUY_SLOT)
			net.SendShopSellPacket(SELL_CELL)
			return False
	elif step == "trade":
		if frame == 1:
			Note("offering cell %d, %d Yang and %d cheques" % (TRADE_CELL, TRADE_GOLD, TRADE_CHEQUES))
			net.SendExchangeItemAddPacket(INVENTORY_WINDOW, TRADE_CELL, 0)
			net.SendExchangeElkAddPacket(TRADE_GOLD)
			net.SendExchangeChequeAddPacket(TRADE_CHEQUES)
		window = windows.get("trade")
		state = window.State() if window else None
		if window and state != getattr(window, "shown_state", None):
			window.shown_state = state
			window.Refresh()
		if exchange.GetAcceptFromTarget() and not exchange.GetAcceptFromSelf() and "accept" not in done:
			done.add("accept")
			Note("accepting the trade")
			net.SendExchangeAcceptPacket()
		if exchange.GetAcceptFromTarget() and exchange.GetAcceptFromSelf():
			Begin("accepted")
		return exchange.isTrading() or frame < 2
	elif step == "accepted":
		if frame == SHOT_AFTER_FRAMES:
			SaveShot("trade-exchange-")
		elif frame == SHOT_AFTER_FRAMES + 2:
			Note("asking for a search")
			net.SendPrivateShopSearchInfo(*SEARCH_REQUEST)
			return False
	elif step == "storage":
		if frame == STORAGE_SHOT_AFTER_FRAMES:
			SaveShot("trade-storage-")
		elif frame == STORAGE_SHOT_AFTER_FRAMES + 2:
			net.SendPrivateShopSearchInfoSub(2)
			return False
	elif step == "search":
		if frame == SHOT_AFTER_FRAMES:
			SaveShot("trade-search-")
		elif frame == SHOT_AFTER_FRAMES + 3:
			PlayStorage()
			return False
	elif step == "leave" and frame == 3:
		Note("leaving the game")
		net.ExitApplication()
		return False
	return True

# The storage box, the mall, the search and the switchbot played by themselves, through the
# windows' own handlers of the presses and drops a person would make: the box's slot 1 dropped on
# cell 5 (taken out), cell 2 (the bow, two cells high) dropped on the box's slot 3 (put in), the box's slot 7 dropped on its
# slot 8 (moved), the mall's slot 3 dropped on cell 6 (taken out), the money buttons (no packet),
# the search's first result of its page bought and the search closed, cell 2 dropped on the
# switchbot's slot 1 and the presses on the states of slots 1 (started) and 0 (its running
# state: stopped); then the way out begins. (A driver that presses by pushed input puts its own
# play here and begins the way out when it is done.)
def PlayStorage():
	inventory = sys.modules.get("inventory")
	cells = getattr(inventory, "windows", {}).get("inventory") if inventory else None
	box, mall, search, bot = (windows.get(name) for name in ("safebox", "mall", "search", "switchbot"))
	if not (cells and box and mall and search and bot):
		Note("the storage's windows are not all open")
		Begin("leave")
		return
	def Drop(kind, position, vnum, board, target):
		inventorywindow.Hold(kind, position, vnum)
		board.SelectSlot("", target, False)
	Drop("safebox", 1, box.Item(1)[0], cells, 5)
	Drop("inventory", 2, player.GetItemIndex(2), box, 3)
	Drop("safebox", 7, box.Item(7)[0], box, 8)
	Drop("mall", 3, mall.Item(3)[0], cells, 6)
	box.SaveMoney()
	box.WithdrawMoney()
	search.Press(SearchWindow.LEFT, TOP + 4)
	search.Close()
	Drop("inventory", 2, player.GetItemIndex(2), bot, 1)
	for slot in (1, 0):
		bot.Press(bot.Left(slot) + CELL // 2, TOP + CELL + 8)
	Begin("leave")

# The game is on the screen: the loading screen no longer covers it.
def OnScreen():
	loading = sys.modules.get("loadingscreen")
	return not (loading and loading.IsShown())

def Render():
	if not PlaysByItself():
		return	# a person plays the shop and the trade by the mouse (quests.PlaysByItself)
	if not OnScreen():
		return	# a window that opened under the loading screen counts its frames once it shows
	for step in list(steps):
		steps[step] += 1
		if not Step(step, steps[step]):
			del steps[step]

def Close():
	for window in windows.values():
		window.Destroy()
	windows.clear()
	steps.clear()
	done.clear()

# The game phase ended (the way back, a lost link): every trade window goes, as at the end.
def EndGame():
	Close()
