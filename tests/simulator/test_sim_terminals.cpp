// The control terminals: input function bits, external faults, outputs and
// their delays, analog outputs, and the operator errors of the setting checks.
#include "SimFaults.h"
#include "SimTerminals.h"
#include "sim_fixture.h"

#include <functional>
#include <vector>

using Terminals = SimDrive;

// Each row gives a setting, the level of terminal S4 and the bits expected in the three input
// words; 0x09, 0x17, 0x42, 0x66, 0x7A and 0x7D act while the terminal is off, and 0x0F, 0x50 and
// an unreadable -1 set no bit.
TEST_F(Terminals, InputFunctionBitsAndPolarity)
{
    struct Case {
        int16_t setting;
        bool on;
        uint32_t w1, w2, w3;
    } const cases[] = {
        {0x00, true, 0x01, 0, 0},          {0x03, true, 0x04, 0, 0},        {0x03, false, 0, 0, 0},
        {0x06, true, 0, 0x08, 0},          {0x08, true, 0x40, 0, 0},        {0x08, false, 0, 0, 0},
        {0x09, false, 0x80, 0, 0},         {0x09, true, 0, 0, 0},           {0x0A, true, 0, 0x10, 0},
        {0x17, false, 0x40, 0, 0},         {0x17, true, 0, 0, 0},           {0x19, true, 0x20000, 0, 0},
        {0x32, true, 0x1000000, 0, 0},     {0x42, false, 0, 0x1000000, 0},  {0x42, true, 0, 0, 0},
        {0x66, false, 0, 0x20000000, 0},   {0x6A, true, 0x80000000, 0, 0},  {0x7A, false, 0, 0x80000000, 0},
        {0x7D, false, 0, 0, 0x04},         {0x7E, true, 0, 0, 0x08},        {0x0F, true, 0, 0, 0},
        {0x50, true, 0, 0, 0},             {-1, true, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Clearing all three words first means each row sees only the bits of its own call.
        St().Input_Word1 = St().Input_Word2 = St().Input_Word3 = 0;
        Set_Input_Function_Bits(c.on, c.setting, 4);
        EXPECT_EQ(St().Input_Word1, c.w1) << std::hex << c.setting << " " << c.on;
        EXPECT_EQ(St().Input_Word2, c.w2) << std::hex << c.setting << " " << c.on;
        EXPECT_EQ(St().Input_Word3, c.w3) << std::hex << c.setting << " " << c.on;
    }

    // External faults: even settings act while on, odd ones while off; one bit
    // per terminal and the mode of the setting.
    const int32_t modes[] = {0x03, 0x05, 0x0A, 0x0C, 0x22, 0x24, 0x12, 0x14};
    // Worked case: 0x2B on S8 is odd, so it acts while off, sets 0x40000 in Input_Word3 and takes
    // the mode modes[(0x2B − 0x20) / 2] = modes[5] = 0x24.
    for (int16_t setting = 0x20; setting <= 0x2F; ++setting) {
        const bool even = setting % 2 == 0;
        for (int terminal : {1, 8}) {
            St().Input_Word1 = St().Input_Word2 = St().Input_Word3 = 0;
            St().External_Fault_Mode = 0;
            // The inactive level comes first and must leave neither a bit nor a mode behind.
            Set_Input_Function_Bits(!even, setting, terminal);
            EXPECT_EQ(St().Input_Word2 | St().Input_Word3, 0u) << std::hex << setting << " not acting";
            EXPECT_EQ(St().External_Fault_Mode, 0) << std::hex << setting;
            Set_Input_Function_Bits(even, setting, terminal);
            const uint32_t bit = terminal == 1 ? (even ? 0x100 : 0x200) : (even ? 0x20000 : 0x40000);
            EXPECT_EQ(terminal == 1 ? St().Input_Word2 : St().Input_Word3, bit) << std::hex << setting;
            EXPECT_EQ(St().External_Fault_Mode, modes[(setting - 0x20) / 2]) << std::hex << setting;
        }
    }
}

TEST_F(Terminals, ExternalFaultsByMode)
{
    Fill_Fault_Tables();
    struct Case {
        const char *what;
        int terminal;
        int16_t setting;
        bool switchOn, run;
        bool trip;
        int16_t code;
        bool coast, fastStop, alarm;
    } const cases[] = {
        {"N.O. always, ramp", 3, 0x20, true, false, true, 17, false, false, false},
        {"N.O. open: nothing", 3, 0x20, false, false, false, 0, false, false, false},
        {"N.C. always, ramp, open", 3, 0x21, false, false, true, 17, false, false, false},
        {"during run, stopped: nothing", 3, 0x22, true, false, false, 0, false, false, false},
        {"during run, running", 3, 0x22, true, true, true, 17, false, false, false},
        {"coast", 4, 0x24, true, false, true, 18, true, false, false},
        {"fast stop", 5, 0x28, true, false, true, 19, false, true, false},
        {"alarm only", 3, 0x2C, true, false, false, 0, false, false, true},
        {"during run, coast, running", 6, 0x26, true, true, true, 20, true, false, false},
        {"during run, fast stop, stopped: nothing", 6, 0x2A, true, false, false, 0, false, false, false},
        {"N.C. during run, fast stop, running", 7, 0x2B, false, true, true, 21, false, true, false},
        {"alarm only during run, stopped: nothing", 3, 0x2E, true, false, false, 0, false, false, false},
        {"N.C. alarm only during run, running", 3, 0x2F, false, true, false, 0, false, false, true},
        {"S1 raises EF1", 1, 0x20, true, false, true, 66, false, false, false},
        {"S2 raises EF2", 2, 0x20, true, false, true, 67, false, false, false},
        {"S8", 8, 0x21, false, false, true, 22, false, false, false},
    };
    Set("C1-09", 20); // fast stop in 2 s: 0.3 Hz a tick
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // From a clean start: no input set up, nothing tripped.
        for (int n = 1; n <= 8; ++n) {
            // Setting 0x0F, which sets no function bit in the test above, plus an open switch
            // undoes the input of the previous row on every terminal.
            Set(QStringLiteral("H1-0%1").arg(n), 0x0F);
            Switch(n, false);
        }
        // STOP and two ticks end any run, and the fault fields are cleared directly so an earlier
        // trip cannot carry into this row.
        Stop_Key();
        Tick(2);
        St().Fault_Active = false;
        St().Fault_Kind = St().Active_Fault_Code = 0;
        Set(QStringLiteral("H1-0%1").arg(c.terminal), c.setting);
        Switch(c.terminal, c.switchOn);
        // The during-run settings 0x22, 0x26, 0x2A, 0x2B, 0x2E and 0x2F are tried with and without
        // a run; their stopped rows must neither trip nor alarm.
        if (c.run)
            Run_Key();
        Tick(5);
        // The rows give S3 to S8 the codes 17 to 22 and S1 and S2 the codes 66 and 67, while the
        // entry name is EF followed by the terminal number in each row.
        EXPECT_EQ(St().Fault_Active, c.trip);
        if (c.trip) {
            // External faults report Fault_Kind 0, where the setting errors below report 2.
            EXPECT_EQ(St().Fault_Kind, 0);
            EXPECT_EQ(St().Active_Fault_Code, c.code);
            EXPECT_EQ(Active_Fault_Entry()->Code, QStringLiteral("EF%1").arg(c.terminal));
            EXPECT_EQ(St().Coast_Stop, c.coast);
            // A fast-stop mode switches the deceleration step to the C1-09 rate of 0.3 Hz a tick;
            // the ramp modes keep 0.06.
            EXPECT_FLOAT_EQ(St().Decel_Step, c.fastStop ? 0.3f : 0.06f) << "fast stop: the fast-stop time";
        }
        // Alarm-only settings raise EF_Alarm without a trip, and their alarm row still names the
        // terminal.
        EXPECT_EQ(St().EF_Alarm, c.alarm);
        if (c.alarm) {
            EXPECT_EQ(Lookup_Alarm_Row(St().Simulated_Alarm_Code)->Code, QStringLiteral("EF%1").arg(c.terminal));
        }
    }
}

TEST_F(Terminals, OutputFunctions)
{
    // At a scale of 0.01 these are 30 Hz and 2 Hz for L4-01 and L4-02, and 20 Hz and 4 Hz for
    // L4-03 and L4-04; the frequency rows sit on either side of these values.
    Put("L4-01", 3000, 0.01);
    Put("L4-02", 200, 0.01);
    Put("L4-03", 2000, 0.01);
    Put("L4-04", 400, 0.01);
    Put("H2-01", 0x0F, 1, 5);
    Put("H2-02", 0x0F, 1, 5);
    Put("H2-03", 0x0F, 1, 5);
    // State of each case: output and reference in Hz, run command.
    struct Case {
        const char *what;
        int16_t setting;
        float output, reference;
        bool run;
        std::function<void()> extra;
        bool on;
    } const cases[] = {
        {"during run", 0x00, 0, 0, true, {}, true},
        {"during run, stopped", 0x00, 0, 0, false, {}, false},
        {"below minimum frequency", 0x01, 0.5f, 0, false, [this] { St().Min_Frequency = 1; }, true},
        {"speed agree", 0x02, 30, 31, true, {}, true},
        {"speed agree, outside the width", 0x02, 30, 33, true, {}, false},
        {"user speed agree", 0x03, 29, 31, true, {}, true},
        {"user speed agree, reference outside", 0x03, 29, 35, true, {}, false},
        {"frequency detection 1", 0x04, 28, 0, false, {}, true},
        {"frequency detection 1, above", 0x04, 28.5f, 0, false, {}, false},
        {"frequency detection 2", 0x05, 32, 0, false, {}, true},
        {"drive mode LED", 0x06, 0, 0, false, [this] { St().DRVLED = true; }, true},
        {"local", 0x0A, 0, 0, false, [this] { St().LOCAL_REMOTE_LED = true; }, true},
        {"fault", 0x0E, 0, 0, false, [this] { St().Fault_Active = true; }, true},
        {"alarm", 0x10, 0, 0, false, [this] { St().Terminal_Alarm = true; }, true},
        {"speed agree 2", 0x13, 12, 15, true, {}, true},
        {"speed agree 2, outside", 0x13, 10, 15, true, {}, false},
        {"user speed agree 2", 0x14, 18, 22, true, {}, true},
        {"frequency detection 3", 0x15, 22, 0, false, {}, true},
        {"frequency detection 4", 0x16, 18, 0, false, {}, true},
        {"frequency detection 4, below", 0x16, 17.9f, 0, false, {}, false},
        {"reverse LED", 0x1A, 0, 0, false, [this] { St().REVLED = true; }, true},
        {"fault code bits 0x0B", 0x1F, 0, 0, false, [this] { St().Active_Fault_Code = 43; }, true},
        {"fault code bits 0x0B, other code", 0x1F, 0, 0, false, [this] { St().Active_Fault_Code = 17; }, false},
        {"above minimum during run", 0x37, 5, 0, true, {}, true},
        {"input 0x6A on with the drive LED usable", 0x38, 0, 0, false,
         [this] { St().Input_Settings.Put(8, 0x6A); St().Switch.Put(8, true); }, true},
        {"remote", 0x3C, 0, 0, false, {}, true},
        {"unknown setting", 0x7F, 0, 0, true, {}, false},
        {"unreadable", -1, 0, 0, true, {}, false},
    };
    // Worked rows: speed agree 2 (0x13) with the 4 Hz of L4-04 holds at 12 Hz against 15 (3 Hz
    // apart) but not at 10 (5 Hz apart); the fault-code row is on for code 43 and off for 17.
    for (const Case &c : cases) {
        // A fresh state per row keeps one row's extra setup out of the next; only output 2 gets a
        // setting, so M3M4 and the value 2 in Output_Status follow it.
        St() = TSimulation_State();
        St().MainPower = true;
        St().Output_Settings.Put(2, c.setting);
        St().Output_Frequency = c.output;
        St().Speed_Reference = c.reference;
        St().Run_Forward = c.run;
        // With a width of 2 Hz, output 30 against reference 31 agrees and against 33 does not.
        St().Speed_Agree_Width = 2;
        if (c.extra)
            c.extra();
        sim->Outputs_And_Inputs();
        EXPECT_EQ(St().M3M4, c.on) << c.what;
        EXPECT_EQ(St().Output_Status, c.on ? 2 : 0) << c.what;
    }

    // Each output compares with its own bounds: a speed agree after a user
    // speed agree uses its own width around the output.
    St() = TSimulation_State();
    // Output 1 is user speed agree and output 2 plain speed agree: at 10 Hz M3M4 agrees within its
    // 2 Hz width, while M1M2 stays off, far from the 30 Hz of L4-01 around which user agree turned
    // on above.
    St().Output_Settings.Put(1, 0x03);
    St().Output_Settings.Put(2, 0x02);
    St().Output_Frequency = St().Speed_Reference = 10;
    St().Run_Forward = true;
    St().Speed_Agree_Width = 2;
    sim->Outputs_And_Inputs();
    EXPECT_FALSE(St().M1M2);
    EXPECT_TRUE(St().M3M4);
}

TEST_F(Terminals, DelayedOutputs)
{
    Put("L6-02", 50);   // %
    Put("L6-05", 50);
    Put("L6-03", 3, 0.1); // 0.3 s
    Put("b4-01", 2, 0.1); // 0.2 s
    Put("b4-02", 3, 0.1); // 0.3 s
    // Each step is one 100 ms sample: set the torque, evaluate the outputs, then run the delay
    // timer once, so the 0.3 s of L6-03 is three steps.
    auto step = [&](float torque) {
        St().Output_Torque = torque;
        sim->Outputs_And_Inputs();
        sim->DelayTimerTimer();
    };
    struct Case {
        const char *what;
        int16_t setting;
        bool onBefore, onAfter;
    } const cases[] = {{"torque detection 1 N.O.", 0x0B, false, true},
                       {"torque detection 1 N.C.", 0x17, true, false},
                       {"torque detection 2 N.O.", 0x18, false, true},
                       {"torque detection 2 N.C.", 0x19, true, false}};
    for (const Case &c : cases) {
        St() = TSimulation_State();
        St().Output_Settings.Put(1, c.setting);
        // Torque 60 is above the 50 % thresholds; after two steps the delay has not run out, after
        // four it has, and a single step at 40 undoes the output.
        step(60);
        step(60);
        EXPECT_EQ(St().M1M2, c.onBefore) << c.what << ": within the delay";
        step(60);
        step(60);
        EXPECT_EQ(St().M1M2, c.onAfter) << c.what << ": after the delay";
        step(40);
        EXPECT_EQ(St().M1M2, c.onBefore) << c.what << ": torque gone";
    }

    // Timer output: on 0.2 s after its input closes, off 0.3 s after it opens.
    St() = TSimulation_State();
    St().Output_Settings.Put(1, 0x12);
    // Input setting 0x18 on S3 drives the timer output 0x12, with b4-01 as its on-delay and b4-02
    // as its off-delay.
    St().Input_Settings.Put(3, 0x18);
    St().Switch.Put(3, true);
    std::vector<bool> seen;
    for (int i = 0; i < 4; ++i) {
        step(0);
        seen.push_back(St().M1M2);
    }
    // Trace: the third sample after closing is on, and three samples after opening stay on before
    // the fourth turns off.
    St().Switch.Put(3, false);
    for (int i = 0; i < 6; ++i) {
        step(0);
        seen.push_back(St().M1M2);
    }
    // Samples every 100 ms: on from 0.2 s after closing, off 0.3 s after opening.
    EXPECT_EQ(seen, (std::vector<bool>{false, false, true, true, true, true, true, false, false, false}));
}

TEST_F(Terminals, AnalogAndPulseOutputs)
{
    // With a scale of 0.1, H4-02 1000 and H4-05 500 are gains of 100 % and 50 %, and H4-06 100 is
    // a 10 % bias; 60 Hz gives the full 1440 pulses of H6-07.
    Put("E1-06", 6000, 0.01, 0, 41); // base frequency: full scale of the frequency monitors
    Put("H4-01", 102);
    Put("H4-02", 1000, 0.1);
    Put("H4-03", 0, 0.1);
    Put("H4-04", 102);
    Put("H4-05", 500, 0.1);
    Put("H4-06", 100, 0.1);
    Put("H6-06", 102);
    Put("H6-07", 1440);
    struct Case {
        double hz;
        double fm, am, mp;
    } const cases[] = {
        // FM gain 100 %; AM gain 50 %, bias 10 %: (100 - 10) x 0.5 / 100 x v + 1.
        {60, 10.0, 5.5, 1440},
        {30, 5.0, 3.25, 720},
        {0, 0.0, 1.0, 0},
    };
    for (const Case &c : cases) {
        // Worked row at 30 Hz: FM is 30 / 60 × 10 V = 5 V; AM is (100 − 10) × 0.5 / 100 × 5 + 1 =
        // 3.25 V; the pulse output is 1440 × 30 / 60 = 720.
        Write_Drive_Monitor(Code("U1-02"), c.hz);
        sim->Outputs_And_Inputs();
        EXPECT_NEAR(St().FMOUTPUT, c.fm, 1e-6) << c.hz;
        EXPECT_NEAR(St().AMOUTPUT, c.am, 1e-6) << c.hz;
        EXPECT_NEAR(St().MPOUTPUT, c.mp, 1e-3) << c.hz;
    }
    // Gain 200 %: held at 10 V; and the analog inputs at 10 V: 1000, also at 200 %.
    Set("H4-02", 2000);
    // At 45 Hz and 200 % gain FM would be 7.5 V × 2 = 15 V, held at 10 V; A3 at 2 V and 200 % is 2
    // / 10 × 1000 × 2 = 400, while A2 at 10 V stays at 1000.
    Write_Drive_Monitor(Code("U1-02"), 45);
    St().Analog_Knob.Put(1, 10);
    St().Analog_Knob.Put(2, 10);
    St().Analog_Gain.Put(2, 200);
    St().Analog_Knob.Put(3, 2);
    St().Analog_Gain.Put(3, 200);
    sim->Outputs_And_Inputs();
    EXPECT_DOUBLE_EQ(St().FMOUTPUT, 10.0);
    EXPECT_FLOAT_EQ(St().Analog_A1, 1000);
    EXPECT_FLOAT_EQ(St().Analog_A2, 1000);
    EXPECT_FLOAT_EQ(St().Analog_A3, 400);
    EXPECT_FLOAT_EQ(Monitor_Percent(199), 0) << "no such monitor";
}

TEST_F(Terminals, OperatorErrorsInTheirOrder)
{
    Fill_Fault_Tables();
    struct Case {
        const char *what;
        std::vector<std::pair<QString, int32_t>> settings;
        std::function<void()> extra;
        int16_t code; // 0: none
    } const cases[] = {
        {"safety input open, before any other", {{"H1-01", 0x10}}, [this] { St().Safety_Input.Put(2, false); }, 10},
        {"UP with ramp hold", {{"H1-01", 0x10}, {"H1-02", 0x11}, {"H1-03", 0x0A}}, {}, 3},
        {"external reference 2 with pulse input", {{"H1-01", 0x02}, {"b1-15", 4}, {"H6-01", 1}}, {}, 3},
        {"reference 2 from terminals with an analog reference", {{"b1-15", 1}, {"H3-02", 0}}, {}, 3},
        {"setting 0x7E without pulse setting 3", {{"H1-02", 0x7E}, {"H6-01", 0}}, {}, 3},
        {"UP/DOWN with PID", {{"H1-01", 0x10}, {"H1-02", 0x11}, {"b5-01", 1}}, {}, 3},
        {"same setting on S1 and S8", {{"H1-01", 0x03}, {"H1-08", 0x03}}, {}, 3},
        {"UP without DOWN", {{"H1-01", 0x10}}, {}, 3},
        {"UP and DOWN without PID", {{"H1-01", 0x10}, {"H1-02", 0x11}}, {}, 0},
        {"two unreadable inputs", {}, [this] { P(Find_Drive_Parameter(QLatin1Char('H'), QLatin1Char('1'), 1)).Available = 0;
                                              P(Find_Drive_Parameter(QLatin1Char('H'), QLatin1Char('1'), 2)).Available = 0; }, 0},
        {"run command from option", {{"b1-02", 3}}, {}, 4},
        {"A1 and A2 with the same function", {{"H3-02", 2}, {"H3-10", 2}}, {}, 5},
        {"V/f with pulse input 3", {{"A1-02", 0}, {"H6-01", 3}}, {}, 6},
        {"OLV with n2-02 above n2-03", {{"A1-02", 2}, {"n2-02", 50}, {"n2-03", 20}}, {}, 6},
        {"PID with stop method 2", {{"b5-15", 1}, {"b1-03", 2}, {"b5-01", 1}}, {}, 7},
        {"V/f points out of order", {{"E1-06", 7000}}, {}, 8},
        {"carrier frequency", {{"C6-05", 7}, {"C6-04", 10}, {"C6-03", 5}}, {}, 9},
    };
    // Per row: save the committed values, apply the settings, tick three times and check the code,
    // then restore everything and check that three more ticks clear the error.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<QString, int32_t>> before;
        for (const auto &[code, raw] : c.settings) {
            const int32_t i = Find_Drive_Parameter(code[0], code[1], code.mid(3, 2).toInt());
            // A parameter that cannot be found is recorded as 0.
            before.emplace_back(code, i > 0 ? P(i).Value.Committed : 0);
            Put(code, raw);
        }
        if (c.extra)
            c.extra();
        // The first row also sets H1-01 0x10, an UP without DOWN that alone gives code 3, yet code
        // 10 is expected: the open safety input is checked before it.
        Tick(3);
        EXPECT_EQ(St().Fault_Active, c.code != 0);
        if (c.code != 0) {
            // Setting errors report Fault_Kind 2, unlike the external faults.
            EXPECT_EQ(St().Fault_Kind, 2);
            EXPECT_EQ(St().Active_Fault_Code, c.code);
        }
        // The saved values go back through the set operation, and each parameter made unavailable
        // by a row is made available again.
        for (const auto &[code, raw] : before)
            Set(code, raw);
        for (int32_t i = 1; i <= Drive().ParameterCount; ++i)
            P(i).Available = 1;
        // Closing all safety inputs undoes the first row.
        St().Safety_Input.Fill(true);
        Tick(3);
        EXPECT_FALSE(St().Fault_Active) << "the error goes with its cause";
    }
}

TEST_F(Terminals, OperatorErrorGivesBackTheFaultItReplaced)
{
    Fill_Fault_Tables();
    // An empty result from FaultButtonClick means the fault was raised; the tick lets it become
    // active before the setting error comes.
    ASSERT_TRUE(sim->FaultButtonClick(41).isEmpty()); // oFA00
    Tick();
    // The option run source is the setting error with code 4, as in the table of the test above,
    // and it replaces the active fault.
    Set("b1-02", 3);
    Tick(2);
    EXPECT_EQ(St().Fault_Kind, 2);
    EXPECT_EQ(St().Active_Fault_Code, 4);
    EXPECT_FALSE(sim->Keypad_Reset()) << "RESET leaves setting errors alone";
    // Removing the cause brings the replaced fault back with Fault_Kind 0 instead of leaving the
    // drive without a fault.
    Set("b1-02", 0);
    Tick(2);
    EXPECT_TRUE(St().Fault_Active);
    EXPECT_EQ(St().Fault_Kind, 0);
    EXPECT_EQ(Active_Fault_Entry()->Code, QStringLiteral("oFA00"));
    // Only now does RESET clear the fault.
    EXPECT_TRUE(sim->Keypad_Reset());
    EXPECT_FALSE(St().Fault_Active);
}
