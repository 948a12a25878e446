// Combo input of an actor: the pre-input reservation that starts the next step after the direct
// input time, late inputs, bow shots that wait for the combo's end, mounted cycling, the size
// error, normal attacks, and the target rotation that the attack event reports.
#include "actor/RaceData.h"
#include "actor/RaceMotionTable.h"
#include "tests/actor/ActorCombatTestWorld.h"

#include <gtest/gtest.h>

using namespace combattest;

namespace
{
	// Combo steps 1 to 4 in the one-hand mode (type 1), the bare-hand list, a bow step and a
	// normal attack in the general mode; every combo motion lasts 1 s with the windows
	// pre-input 0.2, direct input 0.4, input limit 0.8.
	class ActorComboTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			for (uint16_t wIndex : {MOTION_COMBO_ATTACK_1, MOTION_COMBO_ATTACK_2, MOTION_COMBO_ATTACK_3, MOTION_COMBO_ATTACK_4})
			{
				m_kWorld.AddMotion(MOTION_MODE_ONEHAND_SWORD, wIndex, ComboMotion(0.2f, 0.4f, 0.8f));
				m_kWorld.AddMotion(MOTION_MODE_HORSE, wIndex, ComboMotion(0.2f, 0.4f, 0.8f));
			}
			m_kWorld.AddMotion(MOTION_MODE_BOW, MOTION_COMBO_ATTACK_1, ComboMotion(0.2f, 0.4f, 0.8f));
			ActorWriter::SMotionData kNormal = ComboMotion(0, 0, 0);
			kNormal.bAttacking                          = true;
			kNormal.kAttacking.iMotionType              = 1;
			kNormal.kAttacking.kAttack.iHittingType     = 1;
			m_kWorld.AddMotion(MOTION_MODE_GENERAL, MOTION_NORMAL_ATTACK, kNormal);
			m_kWorld.Build();

			CRaceData* pkRace = m_kWorld.Race();
			for (uint16_t wMode : {uint16_t(MOTION_MODE_ONEHAND_SWORD), uint16_t(MOTION_MODE_HORSE)})
			{
				uint16_t wType = wMode == MOTION_MODE_ONEHAND_SWORD ? 1 : 0;
				pkRace->ReserveComboAttack(wMode, wType, 4);
				for (uint32_t i = 0; i < 4; ++i)
					pkRace->RegisterCombo(wMode, wType, i, uint16_t(MOTION_COMBO_ATTACK_1 + i));
			}
			pkRace->ReserveComboAttack(MOTION_MODE_BOW, 0, 1);
			pkRace->RegisterCombo(MOTION_MODE_BOW, 0, 0, MOTION_COMBO_ATTACK_1);
			pkRace->RegisterNormalAttack(MOTION_MODE_GENERAL, MOTION_NORMAL_ATTACK);

			m_kWorld.Prepare(m_kActor, SVector3(100, -200, 0));
			m_kActor.SetEventHandler(&m_kHandler);
			m_kActor.SetMotionMode(MOTION_MODE_ONEHAND_SWORD);
			m_kActor.SetComboType(1);
		}

		// The clock inside the current motion jumps to the time.
		void At(float fMotionTime) { m_kActor.SetLocalTime(m_kActor.GetCurrentMotion().fStartTime + fMotionTime); }

		CCombatWorld      m_kWorld;
		CTestActor        m_kActor;
		CRecordingHandler m_kHandler;
	};
}

TEST_F(ActorComboTest, TwoInputsInThePreInputWindowReserveOneStepThatStartsAfterTheDirectInputTime)
{
	ASSERT_TRUE(m_kActor.InputComboAttack(90.0f));	// outside a combo the first input starts step 1
	EXPECT_EQ(m_kActor.GetComboIndex(), 1u);
	EXPECT_EQ(m_kActor.GetCurrentMotionIndex(), MOTION_COMBO_ATTACK_1);

	At(0.1f);	// before the pre-input time: nothing
	EXPECT_FALSE(m_kActor.InputComboAttack(90.0f));
	EXPECT_FALSE(m_kActor.IsComboReserved());

	At(0.3f);
	EXPECT_FALSE(m_kActor.InputComboAttack(80.0f));
	EXPECT_TRUE(m_kActor.IsComboReserved());
	EXPECT_FALSE(m_kActor.InputComboAttack(70.0f));	// one reservation only
	m_kActor.ProcessAttacking();
	EXPECT_EQ(m_kActor.GetComboIndex(), 1u);

	At(0.4f);	// not beyond the direct input time yet
	m_kActor.ProcessAttacking();
	EXPECT_EQ(m_kActor.GetCurrentMotionIndex(), MOTION_COMBO_ATTACK_1);

	At(0.41f);
	m_kActor.ProcessAttacking();
	EXPECT_EQ(m_kActor.GetComboIndex(), 2u);
	EXPECT_EQ(m_kActor.GetCurrentMotionIndex(), MOTION_COMBO_ATTACK_2);
	EXPECT_FALSE(m_kActor.IsComboReserved());
	EXPECT_EQ(m_kActor.GetTargetRotation(), 70.0f);	// the rotation of the last input

	// Between the direct input time and the input limit an input starts the next step at once.
	At(0.6f);
	EXPECT_TRUE(m_kActor.InputComboAttack(60.0f));
	EXPECT_EQ(m_kActor.GetCurrentMotionIndex(), MOTION_COMBO_ATTACK_3);
}

TEST_F(ActorComboTest, AnInputAfterTheLimitStartsNothingAndABowShootsOnceTheComboHasEnded)
{
	ASSERT_TRUE(m_kActor.InputComboAttack(0.0f));
	At(0.9f);
	EXPECT_FALSE(m_kActor.InputComboAttack(0.0f));
	EXPECT_FALSE(m_kActor.IsBowComboPending());
	m_kActor.ProcessAttacking();
	EXPECT_EQ(m_kActor.GetCurrentMotionIndex(), MOTION_COMBO_ATTACK_1);

	// The bow: the late input waits; a wait motion ends the combo and the next update shoots.
	m_kActor.SetWaitMotion(0.0f);
	m_kActor.SetMotionMode(MOTION_MODE_BOW);
	ASSERT_TRUE(m_kActor.InputComboAttack(0.0f));
	At(0.9f);
	EXPECT_FALSE(m_kActor.InputComboAttack(0.0f));
	EXPECT_TRUE(m_kActor.IsBowComboPending());
	m_kActor.ProcessAttacking();	// still in the combo
	EXPECT_TRUE(m_kActor.IsBowComboPending());
	m_kActor.SetWaitMotion(0.0f);
	EXPECT_EQ(m_kActor.GetComboIndex(), 0u);
	m_kActor.ProcessAttacking();
	EXPECT_FALSE(m_kActor.IsBowComboPending());
	EXPECT_EQ(m_kActor.GetComboIndex(), 1u);
	EXPECT_EQ(m_kActor.GetCurrentMotionIndex(), MOTION_COMBO_ATTACK_1);
}

TEST_F(ActorComboTest, MountedCombosCycleThroughStepsTwoToTheEnd)
{
	CTestActor kHorse;
	m_kWorld.Prepare(kHorse, SVector3(100, -200, 0));
	m_kActor.SetMount(&kHorse);
	m_kActor.SetMotionMode(MOTION_MODE_HORSE);
	EXPECT_EQ(m_kActor.GetComboType(), 0);

	std::vector<int> vecSteps;
	ASSERT_TRUE(m_kActor.InputComboAttack(0.0f));
	vecSteps.push_back(m_kActor.GetCurrentMotionIndex() - MOTION_COMBO_ATTACK_1 + 1);
	for (int i = 0; i < 6; ++i)
	{
		At(0.5f);
		ASSERT_TRUE(m_kActor.InputComboAttack(0.0f)) << i;
		vecSteps.push_back(m_kActor.GetCurrentMotionIndex() - MOTION_COMBO_ATTACK_1 + 1);
	}
	EXPECT_EQ(vecSteps, (std::vector<int>{1, 2, 3, 4, 2, 3, 4}));
	m_kActor.SetMount(nullptr);
}

TEST_F(ActorComboTest, AnUnmountedComboLogsTheSizeErrorUntilAMotionWithoutComboInputEndsIt)
{
	ASSERT_TRUE(m_kActor.InputComboAttack(0.0f));
	for (int i = 0; i < 3; ++i)
	{
		At(0.5f);
		ASSERT_TRUE(m_kActor.InputComboAttack(0.0f));
	}
	EXPECT_EQ(m_kActor.GetCurrentMotionIndex(), MOTION_COMBO_ATTACK_4);
	At(0.5f);
	std::string strErrors = ErrorsOf([&] { EXPECT_TRUE(m_kActor.InputComboAttack(0.0f)); });
	EXPECT_NE(strErrors.find("CActorInstance::__RunNextCombo(wComboType=1, wComboIndex=5) - (dwComboArrayIndex=4) >= "
	                         "(pComboData->ComboIndexVector.size()=4)"),
	          std::string::npos)
	    << strErrors;
	EXPECT_EQ(m_kActor.GetCurrentMotionIndex(), MOTION_COMBO_ATTACK_4);

	m_kActor.SetWaitMotion(0.1f);
	EXPECT_FALSE(m_kActor.IsInCombo());
	ASSERT_TRUE(m_kActor.InputComboAttack(0.0f));
	EXPECT_EQ(m_kActor.GetCurrentMotionIndex(), MOTION_COMBO_ATTACK_1);

	// No combo list for the mode and type.
	m_kActor.SetWaitMotion(0.1f);
	m_kActor.SetComboType(7);
	strErrors = ErrorsOf([&] { m_kActor.InputComboAttack(0.0f); });
	EXPECT_NE(strErrors.find("CActorInstance::__RunNextCombo(wComboType=7, wComboIndex=1) - m_pkCurRaceData->GetComboDataPointer(m_wcurMotionMode=2, &pComboData) == NULL"),
	          std::string::npos)
	    << strErrors;
}

TEST_F(ActorComboTest, TheAttackEventCarriesTheTargetRotationWhileTheActorIsStillTurning)
{
	ASSERT_TRUE(m_kActor.InputComboAttack(90.0f));
	EXPECT_EQ(m_kActor.GetRotation(), 0.0f);	// the 0.1 s blend has not run yet
	ASSERT_EQ(m_kHandler.m_vecLines.size(), 1u);
	EXPECT_EQ(m_kHandler.m_vecLines[0], "attack at (100, 200, 0) rot 90.0 motion 14");
	EXPECT_EQ(m_kActor.GetAdvancingRotation(), 90.0f);
	EXPECT_EQ(m_kActor.GetAttackStartMapPosition(), SVector3(100, 200, 0));

	At(0.05f);
	m_kActor.RotationProcess();
	EXPECT_NEAR(m_kActor.GetRotation(), 45.0f, 0.5f);
}

TEST_F(ActorComboTest, NormalAttacksStartWhileWaitingOrInTheLastTenthOfATypeOneAttack)
{
	m_kActor.SetMotionMode(MOTION_MODE_GENERAL);
	ASSERT_TRUE(m_kActor.CanNormalAttack());
	ASSERT_TRUE(m_kActor.RequestNormalAttack(30.0f));
	EXPECT_EQ(m_kActor.GetCurrentMotionIndex(), MOTION_NORMAL_ATTACK);
	EXPECT_EQ(m_kHandler.m_vecLines.back(), "attack at (100, 200, 0) rot 30.0 motion 13");

	At(0.85f);
	EXPECT_FALSE(m_kActor.CanNormalAttack());
	EXPECT_FALSE(m_kActor.RequestNormalAttack(40.0f));
	At(0.95f);
	EXPECT_TRUE(m_kActor.CanNormalAttack());
	EXPECT_TRUE(m_kActor.RequestNormalAttack(40.0f));
	EXPECT_EQ(m_kActor.GetTargetRotation(), 40.0f);

	// A mode without a normal attack.
	m_kActor.SetWaitMotion(0.0f);
	m_kActor.SetMotionMode(MOTION_MODE_ONEHAND_SWORD);
	EXPECT_FALSE(m_kActor.NormalAttack(0.0f, 0.1f));
}
