/*
 * Builds a small, fixed set of game tables in memory and writes them below an output folder. The
 * records made by LocaleItems and SharedItems are packed with keys taken from the caller's key
 * set, and the text tables refer to the same records by vnum, so a changed vnum has to be changed
 * in each table that names it. Packing, which can fail, comes before the first write, so a table
 * that cannot be packed leaves no files behind. The finished contents then go to disk one after
 * another.
 */
#include "tools/k4proto/SampleLocale.h"

#include "tools/k4proto/ProtoWriter.h"

namespace ProtoWriter
{
	namespace
	{
		// A subtype counts only together with its item type: 0 is the sword under the weapon type
		// and the body under the costume type.
		enum
		{
			SAMPLE_WEAPON_SWORD = 0,
			SAMPLE_WEAPON_BOW   = 2,
			SAMPLE_WEAPON_ARROW = 6,
			SAMPLE_COSTUME_BODY = 0,
			SAMPLE_COSTUME_HAIR = 1,
		};

		// The locale folder's own items: the weapons (with the arrows the bow shoots), the armour
		// and the costumes.
		std::vector<SItemTable> LocaleItems()
		{
			SItemTable kSword = MakeItem(10, "sword", "Kilic", ITEM_TYPE_WEAPON, SAMPLE_WEAPON_SWORD);
			kSword.dwWearFlags = 16;
			kSword.bSpecular   = 40;
			// Vnum 19 is missing from the item list below, but it is the one vnum in the shining
			// table.
			SItemTable kSword9 = MakeItem(19, "sword+9", "Kilic+9", ITEM_TYPE_WEAPON, SAMPLE_WEAPON_SWORD);	// no icon of its own
			kSword9.bSpecular          = 80;
			kSword9.bRefineEffectBonus = 1;
			SItemTable kBow = MakeItem(2000, "bow", "Yay", ITEM_TYPE_WEAPON, SAMPLE_WEAPON_BOW);
			kBow.bSize = 2;
			SItemTable kArrow = MakeItem(2010, "arrow", "Ok", ITEM_TYPE_WEAPON, SAMPLE_WEAPON_ARROW);
			SItemTable kArmour = MakeItem(11200, "armour", "Zirh", ITEM_TYPE_ARMOR, 0);
			// Slot 3 holds 1 for the armour, 2 for the hair and 3 for the costume, so the three
			// can be told apart when the table is read back.
			kArmour.alValues[3] = 1;	// the body shape it gives
			kArmour.bSpecular   = 50;
			kArmour.bSize       = 2;
			SItemTable kHair = MakeItem(73001, "hair", "Sac", ITEM_TYPE_COSTUME, SAMPLE_COSTUME_HAIR);
			kHair.alValues[3] = 2;
			SItemTable kCostume = MakeItem(41001, "costume", "Kostum", ITEM_TYPE_COSTUME, SAMPLE_COSTUME_BODY);
			kCostume.alValues[3] = 3;
			// These seven and the two of SharedItems make up SAMPLE_ITEM_COUNT; an item added or
			// removed here changes that number too.
			return {kSword, kSword9, kBow, kArrow, kArmour, kHair, kCostume};
		}

		// The shared items of "locale/": a potion with a vnum range and the fallback icon's item.
		std::vector<SItemTable> SharedItems()
		{
			SItemTable kPotion = MakeItem(27001, "potion", "Iksir", ITEM_TYPE_USE, 0);
			kPotion.dwVnumRange = 10;
			kPotion.dwFlags     = 8;
			SItemTable kUnknown = MakeItem(27995, "unknown", "Bilinmeyen", ITEM_TYPE_NONE, 0);
			return {kPotion, kUnknown};
		}

		// Fills a table with a pattern that depends on the slot. Since 7 is odd, each run of 256
		// bytes holds every byte value once, and the tables of two different small slots differ at
		// every position.
		std::string ConvertTable(int iSlot)
		{
			std::string strOut(SAMPLE_CONVERT_TABLE_SIZE, '\0');
			for (size_t i = 0; i < strOut.size(); ++i)
				strOut[i] = char((i * 7 + size_t(iSlot)) & 0xFF);
			return strOut;
		}
	}

	bool WriteSampleLocale(const std::string& c_rstrOutDir, const SPackKeySet& c_rkKeys, std::string* pstrError)
	{
		// Both item tables share one key and both monster tables the other, so a reader needs the
		// same key set for the two folders.
		uint32_t adwItemKey[4], adwMobKey[4];
		ItemTableKey(c_rkKeys, adwItemKey);
		MobTableKey(c_rkKeys, adwMobKey);
		const std::string c_strLocale = c_rstrOutDir + "/locale/vesk/";
		const std::string c_strShared = c_rstrOutDir + "/locale/";

		std::string strLocaleItems, strSharedItems, strLocaleMobs, strSharedMobs;
		// The locale's items use the extended header and the shared ones the legacy header, so the
		// sample covers both forms. The chain stops at the first table that fails.
		if (!ItemProtoBytes(LocaleItems(), ITEM_PROTO_EXTENDED, adwItemKey, &strLocaleItems) ||
		    !ItemProtoBytes(SharedItems(), ITEM_PROTO_LEGACY, adwItemKey, &strSharedItems) ||
		    !MobProtoBytes({MakeMob(101, "Kurt", 0, 0, 5, ON_CLICK_EVENT_BATTLE, 0xFF8080C0u)}, adwMobKey, &strLocaleMobs) ||
		    !MobProtoBytes({MakeMob(9001, "Demirci Usta", 1, 0, 1, ON_CLICK_EVENT_TALK, 0)}, adwMobKey, &strSharedMobs))
		{
			if (pstrError)
				*pstrError = "cannot compress a table";
			return false;
		}

		// Only text that goes into the list lines; nothing is opened under this path here.
		const std::string c_strModels = "d:/vesk work/item/";
		// Six lines for the seven items. An empty last string leaves the model field out of the
		// line.
		const std::vector<SItemListLine> c_kLocaleList = {
			{10, "WEAPON", "icon/item/00010.tga", c_strModels + "weapon/sword.gr2"},
			{2000, "WEAPON", "icon/item/02000.tga", c_strModels + "weapon/bow.gr2"},
			{2010, "WEAPON", "icon/item/02010.tga", ""},
			{11200, "ARMOR", "icon/item/11200.tga", ""},
			{73001, "HAIR", "icon/item/73001.tga", ""},
			{41001, "COSTUME", "icon/item/41001.tga", ""},
		};
		// The second shared item, 27995, has no line here.
		const std::vector<SItemListLine> c_kSharedList = {
			{27001, "USE", "icon/item/27001.tga", ""},
		};
		// The escaped quotes belong to the text and reach the file, so the sample has descriptions
		// both with and without them.
		const std::vector<SItemDescLine> c_kLocaleDesc = {
			{10, "Kilic", "\"Keskin bir kilic.\"", "Tek elle kullanilir."},
			{2000, "Yay", "Uzaktan vurur.", ""},
			{2010, "Ok", "Yay ile atilir.", ""},
			{11200, "Zirh", "\"Saglam bir zirh.\"", "\"Savascilar icin.\""},
		};
		const std::vector<SItemDescLine> c_kSharedDesc = {
			{27001, "Iksir", "Can verir.", "Kirmizi iksir."},
		};
		const std::vector<SShiningLine> c_kShining = {
			{19, {"d:/vesk work/effect/ring.mse"}},
		};
		const std::vector<SSpecularLine> c_kSpecular = {
			{101, "0.5"},
		};
		// Each path stands beside its complete contents. The initialisers all run before the loop
		// below, so no text is still being built once writing starts.
		const struct
		{
			std::string strPath;
			std::string strBytes;
		} c_akFiles[] = {
			{c_strLocale + "item_list.txt", ItemListText(c_kLocaleList)},
			{c_strLocale + "item_proto", strLocaleItems},
			{c_strLocale + "itemdesc.txt", ItemDescText(c_kLocaleDesc)},
			{c_strShared + "item_list.txt", ItemListText(c_kSharedList)},
			{c_strShared + "item_proto", strSharedItems},
			{c_strShared + "itemdesc.txt", ItemDescText(c_kSharedDesc)},
			{c_strShared + "shiningtable.txt", ShiningTableText(c_kShining)},
			{c_strLocale + "mob_proto", strLocaleMobs},
			{c_strShared + "mob_proto", strSharedMobs},
			{c_strShared + "mob_specular.txt", MobSpecularText(c_kSpecular)},
			{c_strLocale + "insult.txt", "aptal\r\nsalak\r\n"},
			{c_strLocale + "lang1.cvt", ConvertTable(1)},
			{c_strLocale + "lang2.cvt", ConvertTable(2)},
			{c_strLocale + "lang3.cvt", ConvertTable(3)},
		};
		// Stops at the first file that cannot be written; files written before it stay on disk.
		for (const auto& c_rkFile : c_akFiles)
			if (!WriteFile(c_rkFile.strPath, c_rkFile.strBytes, pstrError))
				return false;
		return true;
	}
}
