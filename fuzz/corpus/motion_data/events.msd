ScriptType MotionData

MotionFileName "d:/vesk work/monster/wolf/attack.msa"
MotionDuration 1.200000

Group AttackingData
{
    AttackType 0
    HittingType 1
    StiffenTime 0.100000
    InvisibleTime 0.200000
    ExternalForce 10.000000
    HitLimitCount 0
    MotionType 0
    HitDataCount 1
    Group HitData00
    {
        AttackingStartTime 0.200000
        AttackingEndTime 0.400000
        AttackingBone "tip"
        WeaponLength 20.000000
        HitPosition 0.250000 0.000000 0.000000 0.000000 0.000000 10.000000 0.000000
    }
}
Group MotionEventData
{
    MotionEventDataCount 9
    Group Event00
    {
        MotionEventType 1
        StartingTime 0.100000
        
        IndependentFlag      0
        AttachingEnable      1
        AttachingBoneName    "root"
        FollowingEnable      0
        EffectFileName       "d:/vesk work/effect/hit.mse"
        EffectPosition       0.000000 0.000000 10.000000
    }
    Group Event01
    {
        MotionEventType 2
        StartingTime 0.200000
        
        DuringTime           0.500000
        Power                20
        AffectingRange       1000
    }
    Group Event02
    {
        MotionEventType 4
        StartingTime 0.300000
        DuringTime           0.200000
        EnableHitProcess     1
        
        AttackType           0
        HittingType          1
        StiffenTime          0.100000
        InvisibleTime        0.300000
        ExternalForce        50.000000
        HitLimitCount        0
        CollisionType        2
        
        SphereDataCount      1
        Group SphereData00
        {
            Radius           40.000000
            Position         0.000000 -50.000000 60.000000
        }
    }
    Group Event03
    {
        MotionEventType 5
        StartingTime 0.400000
        
        SoundFileName        "sound/monster/howl.wav"
    }
    Group Event04
    {
        MotionEventType 6
        StartingTime 0.500000
        
        AttachingEnable      1
        AttachingBoneName    "tip"
        FlyFileName       "d:/vesk work/effect/arrow.msf"
        FlyPosition       0.000000 0.000000 100.000000
    }
    Group Event05
    {
        MotionEventType 7
        StartingTime 0.600000
    }
    Group Event06
    {
        MotionEventType 8
        StartingTime 0.700000
    }
    Group Event07
    {
        MotionEventType 9
        StartingTime 0.800000
    }
    Group Event08
    {
        MotionEventType 10
        StartingTime 0.900000
        
        EffectFileName       "d:/vesk work/effect/hit.mse"
        EffectPosition       0.000000 0.000000 50.000000
        FollowingEnable      1
        FishingEffectFlag    0
    }
}
