/*
 * Converts a parsed CProperty into the typed record of its kind. Each reader first calls ReadHead
 * to check the kind and fetch the name, then copies its own keys and returns false when a required
 * one is missing. Fields are written as they are found, so after a false result the record may be
 * partly filled.
 */
#include "base/PropertyReaders.h"

#include "base/Property.h"

#include <cstdlib>
#include <cstring>

namespace
{
	// A name's index is the type number GetPropertyType returns, so this order must match the
	// PROPERTY_TYPE values.
	const char* const c_aszTypeNames[] = {"None", "Tree", "Building", "Effect", "Ambience", "DungeonBlock"};

	// "PropertyType" must be present and equal the kind; the name is set first.
	bool ReadHead(const CProperty* c_pkProperty, const char* c_szKind, std::string& rstrName)
	{
		std::string strType;
		if (!c_pkProperty || !c_pkProperty->GetString("PropertyType", strType))
			return false;
		if (!c_pkProperty->GetString("PropertyName", rstrName))
			return false;
		// The comparison is exact: "building" does not match "Building", although key names ignore
		// case.
		return strType == c_szKind;
	}
}

int GetPropertyType(const char* c_szTypeName)
{
	if (!c_szTypeName)
		return PROPERTY_TYPE_NONE;
	for (int i = 0; i < int(sizeof(c_aszTypeNames) / sizeof(c_aszTypeNames[0])); ++i)
	{
		// "Effect" returns 3, while "effect" matches nothing and ends as PROPERTY_TYPE_NONE.
		if (std::strcmp(c_szTypeName, c_aszTypeNames[i]) == 0)
			return i;
	}
	return PROPERTY_TYPE_NONE;
}

bool PropertyReadBuilding(const CProperty* c_pkProperty, SPropertyBuilding& rkOut)
{
	if (!ReadHead(c_pkProperty, "Building", rkOut.strName))
		return false;
	if (!c_pkProperty->GetString("BuildingFile", rkOut.strFileName))
		return false;
	// The suffix is added after the existing extension: "house.gr2" gives "house.gr2.mdatr".
	rkOut.strAttributeDataFileName = rkOut.strFileName + ".mdatr";
	std::string strShadow;
	// A missing flag, "0" or text that is not a number all give false; the flag is optional and
	// never fails the read.
	rkOut.isShadowFlag = c_pkProperty->GetString("ShadowFlag", strShadow) && std::atoi(strShadow.c_str()) != 0;
	return true;
}

bool PropertyReadEffect(const CProperty* c_pkProperty, SPropertyEffect& rkOut)
{
	if (!ReadHead(c_pkProperty, "Effect", rkOut.strName))
		return false;
	return c_pkProperty->GetString("EffectFile", rkOut.strFileName);
}

bool PropertyReadAmbience(const CProperty* c_pkProperty, SPropertyAmbience& rkOut)
{
	if (!ReadHead(c_pkProperty, "Ambience", rkOut.strName))
		return false;
	std::string strInterval, strVariation, strPercentage;
	// These three keys are required, whereas MaxVolumeAreaPercentage below falls back to 0.
	if (!c_pkProperty->GetString("PlayType", rkOut.strPlayType) || !c_pkProperty->GetString("PlayInterval", strInterval) ||
	    !c_pkProperty->GetString("PlayIntervalVariation", strVariation))
		return false;
	rkOut.fPlayInterval          = float(std::atof(strInterval.c_str()));
	rkOut.fPlayIntervalVariation = float(std::atof(strVariation.c_str()));
	rkOut.fMaxVolumeAreaPercentage =
	    c_pkProperty->GetString("MaxVolumeAreaPercentage", strPercentage) ? float(std::atof(strPercentage.c_str())) : 0.0f;
	// GetVector appends, so a record used before keeps its earlier sounds. The key must exist, but
	// may have no values.
	return c_pkProperty->GetVector("AmbienceSoundVector", rkOut.AmbienceSoundVector);
}

bool PropertyReadDungeonBlock(const CProperty* c_pkProperty, SPropertyDungeonBlock& rkOut)
{
	if (!ReadHead(c_pkProperty, "DungeonBlock", rkOut.strName))
		return false;
	if (!c_pkProperty->GetString("dungeonblockfile", rkOut.strFileName))
		return false;
	rkOut.strAttributeDataFileName = rkOut.strFileName + ".mdatr";
	return true;
}
