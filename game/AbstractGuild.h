#pragma once
// The guilds as the characters and their name tags see them: names, mark ids and mark images,
// the guild symbol file, the player's own guild and its wars. The guild code above this floor
// implements it; until it does, the empty world's guilds answer: no mark, "Noname", no own
// guild, at war with nobody.
#include "base/Singleton.h"

#include <cstdint>
#include <string>

class IAbstractGuild : public TAbstractSingleton<IAbstractGuild>
{
public:
	IAbstractGuild()           = default;
	~IAbstractGuild() override = default;

	virtual bool        GetGuildName(uint32_t dwGuildID, std::string* pstrName)              = 0;	// false: the guild is unknown
	virtual int32_t     GetMarkID(uint32_t dwGuildID)                                        = 0;	// -1: the guild has no mark
	virtual bool        GetMarkImageFileName(uint32_t dwImageIndex, std::string* pstrFileName) = 0;	// image index = mark id / 1280
	virtual std::string GetGuildSymbolFileName(uint32_t dwGuildID)                           = 0;	// "%s%03d.jpg" over the mark folder
	virtual uint32_t    GetOwnGuildID()                                                      = 0;	// 0: the player is in no guild
	virtual bool        IsAtWar()                                                            = 0;	// the player's guild is at war with some guild

protected:
	explicit IAbstractGuild(SStandIn kStandIn) : TAbstractSingleton(kStandIn) {}
};

class CEmptyWorldGuild : public IAbstractGuild
{
public:
	explicit CEmptyWorldGuild(SStandIn kStandIn) : IAbstractGuild(kStandIn) {}
	bool        GetGuildName(uint32_t, std::string* pstrName) override;
	int32_t     GetMarkID(uint32_t) override                          { return -1; }
	bool        GetMarkImageFileName(uint32_t, std::string*) override { return false; }
	std::string GetGuildSymbolFileName(uint32_t dwGuildID) override;
	uint32_t    GetOwnGuildID() override                              { return 0; }
	bool        IsAtWar() override                                    { return false; }
};

// The published guilds, else the empty world's. Main thread only.
inline IAbstractGuild& AbstractGuild() { return IAbstractGuild::InstanceOr<CEmptyWorldGuild>(); }
