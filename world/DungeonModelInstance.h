#pragma once
// One model of a dungeon block: a model instance bound to the block's shared deform buffer,
// posed and drawn with the block's world matrix, never animated.
#include "model/GrannyModelInstance.h"

class CDungeonModelInstance : public CGrannyModelInstance
{
public:
	CDungeonModelInstance() = default;
	~CDungeonModelInstance() override = default;

	// Binds the model with the block's buffer and no skeleton owner.
	void SetLinkedModelPointer(CGrannyModel* pkModel, CGraphicVertexBuffer* pkDeformBuffer)
	{
		CGrannyModelInstance::SetLinkedModelPointer(pkModel, pkDeformBuffer, nullptr);
	}
};
