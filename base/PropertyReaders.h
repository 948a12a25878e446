#pragma once
// The kinds of property and the typed readers that turn a property into the data an area needs
// to create its object. Each reader returns false unless "PropertyType" and "PropertyName" are
// present and the type is its kind; a failing reader may have filled part of its output.
#include <string>
#include <vector>

class CProperty;

enum EPropertyType
{
	PROPERTY_TYPE_NONE,
	PROPERTY_TYPE_TREE,
	PROPERTY_TYPE_BUILDING,
	PROPERTY_TYPE_EFFECT,
	PROPERTY_TYPE_AMBIENCE,
	PROPERTY_TYPE_DUNGEON_BLOCK,
};

int GetPropertyType(const char* c_szTypeName);	// exact, case-sensitive; 0 for anything else

struct SPropertyBuilding
{
	std::string strName;
	std::string strFileName;				// "BuildingFile"
	std::string strAttributeDataFileName;	// the model file + ".mdatr"
	bool        isShadowFlag = false;		// "ShadowFlag" as an integer, 0 when missing
};

struct SPropertyEffect
{
	std::string strName;
	std::string strFileName;	// "EffectFile"
};

struct SPropertyAmbience
{
	std::string              strName;
	std::string              strPlayType;
	float                    fPlayInterval              = 0.0f;
	float                    fPlayIntervalVariation     = 0.0f;
	float                    fMaxVolumeAreaPercentage   = 0.0f;	// 0 when missing
	std::vector<std::string> AmbienceSoundVector;
};

struct SPropertyDungeonBlock
{
	std::string strName;
	std::string strFileName;				// "dungeonblockfile"
	std::string strAttributeDataFileName;	// the model file + ".mdatr"
};

bool PropertyReadBuilding(const CProperty* c_pkProperty, SPropertyBuilding& rkOut);
bool PropertyReadEffect(const CProperty* c_pkProperty, SPropertyEffect& rkOut);
bool PropertyReadAmbience(const CProperty* c_pkProperty, SPropertyAmbience& rkOut);
bool PropertyReadDungeonBlock(const CProperty* c_pkProperty, SPropertyDungeonBlock& rkOut);
