#pragma once
// The net module's item methods and the local warp (rows of the module's table in
// stream/PythonNetworkStreamModule.cpp). Arguments by position; the methods with two forms
// take the inventory window (1) in the short one; a missing or mistyped argument, or another
// argument count, is reported as a bad argument and nothing is sent.
#include "script/PythonUtils.h"

namespace netitems
{
	PyObject* Warp(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendItemUsePacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendItemUseToItemPacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* Envanter_genislet(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendItemDropPacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendElkDropPacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendItemDropPacketNew(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendGoldDropPacketNew(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendItemDestroyPacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendItemSellPacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendItemMovePacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendMoneyMovePacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendItemPickUpPacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendGiveItemPacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendRequestRefineInfoPacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendRefinePacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendSelectItemPacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendChestDropInfo(PyObject* poSelf, PyObject* poArgs);
}
