-- Builds a headless Ardour 7 session for the plug-in's DAW test (run by render_in_ardour.sh):
--   ardour7-lua sidechain_session.lua SESSION_DIR LAV.wav KEY.wav
-- Two mono tracks: "Lav" plays LAV.wav through the plug-in (first processor, pre-fader) into the
-- master; "Key" plays KEY.wav, is not routed to the master, and its output alone feeds the
-- plug-in's side-chain. Export the master afterwards with ardour7-export.
-- Settings come from the environment (ardour7-lua hands the script positional arguments only):
--   PLUGIN       the plug-in's name        PLUGIN_TYPE  VST3 | LV2
--   KEY_TRIM     samples trimmed off the start of the Key region, which stays at the session's
--                start: the key-only copy moved earlier, as a user does to meet Ardour's late
--                side-chain (default 0)
-- SESSION_DIR must not exist; the session is named after its last component. Both WAVs must be
-- mono at one sample rate, which becomes the session's.
--
-- Ardour 7.3's Lua API cannot import audio (that is the GUI editor's), so the session is saved
-- and closed, the WAVs are copied into it and described in its XML (sources, regions, session
-- range), and it is loaded again to check it.

local dir, lav_wav, key_wav = arg[1], arg[2], arg[3]
assert (dir and lav_wav and key_wav, "usage: ardour7-lua sidechain_session.lua SESSION_DIR LAV.wav KEY.wav")
local plugin_name = assert (os.getenv ("PLUGIN"), "PLUGIN not set")
local plugin_type = assert (({ VST3 = ARDOUR.PluginType.VST3, LV2 = ARDOUR.PluginType.LV2 })[os.getenv ("PLUGIN_TYPE")],
                            "PLUGIN_TYPE must be VST3 or LV2")
local key_trim = tonumber (os.getenv ("KEY_TRIM") or "0")

dir = dir:gsub ("/+$", "")
local name = ARDOUR.LuaAPI.path_get_basename (dir)

local function read_file (path)
	local f = assert (io.open (path, "rb"), "cannot open " .. path)
	local d = f:read ("a"); f:close (); return d
end
local function write_file (path, data)
	local f = assert (io.open (path, "wb"), "cannot write " .. path)
	f:write (data); f:close ()
end

-- The channel count, rate and length of a RIFF/WAVE file.
local function wav_info (path)
	local d = read_file (path)
	assert (d:sub (1, 4) == "RIFF" and d:sub (9, 12) == "WAVE", path .. ": not a RIFF/WAVE file")
	local pos, channels, rate, bits, bytes = 13
	while pos + 8 <= #d do
		local id, size = d:sub (pos, pos + 3), string.unpack ("<I4", d, pos + 4)
		if id == "fmt " then
			channels, rate = string.unpack ("<I2I4", d, pos + 10)
			bits = string.unpack ("<I2", d, pos + 22)
		elseif id == "data" then
			bytes = size
			break
		end
		pos = pos + 8 + size + (size % 2)
	end
	assert (channels and bytes, path .. ": no fmt or data chunk")
	assert (channels == 1, path .. ": must be mono")
	return { data = d, rate = rate, samples = bytes // (channels * bits // 8) }
end

local lav, key = wav_info (lav_wav), wav_info (key_wav)
assert (lav.rate == key.rate, "the two WAVs differ in sample rate")
assert (key_trim >= 0 and key_trim < key.samples, "KEY_TRIM outside the key")

-- Every Lua reference to the session's objects must be gone before close_session (), or the
-- garbage collector frees a plug-in insert after its session and ardour7-lua crashes at exit:
-- hence the work inside functions and the collections after them.
local function build_session ()
	assert (create_session (dir, name, lav.rate), "create_session failed: " .. dir)
	local last = ARDOUR.PresentationInfo.max_order
	local t_lav = Session:new_audio_track (1, 2, nil, 1, "Lav", last, ARDOUR.TrackMode.Normal, true):front ()
	local t_key = Session:new_audio_track (1, 1, nil, 1, "Key", last, ARDOUR.TrackMode.Normal, true):front ()

	local proc = ARDOUR.LuaAPI.new_plugin (Session, plugin_name, plugin_type, "")
	assert (not proc:isnil (), "plug-in not found: " .. plugin_name
	        .. " (a VST3 must be in Ardour's scan cache, an LV2 in ~/.lv2)")
	assert (t_lav:add_processor_by_index (proc, 0, nil, true) == 0, "cannot insert the plug-in")
	local insert = proc:to_plugininsert ()

	-- Play from disk only, and let only the Lav track reach the master, at unity on both sides.
	for _, t in ipairs ({ t_lav, t_key }) do
		t:input ():disconnect_all (nil)
		t:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorDisk, PBD.GroupControlDisposition.NoGroup)
	end
	t_lav:panner_shell ():set_bypassed (true)
	t_key:output ():disconnect_all (nil)

	-- Ardour feeds a side-chain only to an input the plug-in marks as one.
	local plugin, marked = insert:plugin (0), false
	for i = 0, insert:natural_input_streams ():n_audio () - 1 do
		marked = marked or plugin:describe_io_port (ARDOUR.DataType ("audio"), true, i).is_sidechain
	end
	assert (marked, plugin_name .. " (" .. os.getenv ("PLUGIN_TYPE") .. ") marks no input as a side-chain")

	if not insert:has_sidechain () then
		assert (t_lav:add_sidechain (proc), "cannot add a side-chain")
	end
	local sidechain = insert:sidechain_input ():audio (0)
	assert (t_key:output ():audio (0):connect (sidechain:name ()) == 0, "cannot connect Key to the side-chain")

	return t_lav:playlist ():to_stateful ():id ():to_s (), t_key:playlist ():to_stateful ():id ():to_s ()
end
local lav_playlist, key_playlist = build_session ()
collectgarbage (); collectgarbage ()
Session:save_state ("", false, false, false, false, false)
close_session ()

-- The audio, added to the saved session's XML (positions in 7.x superclock units).
local audio_dir = ARDOUR.LuaAPI.build_filename (dir, "interchange", name, "audiofiles")
local state_file = ARDOUR.LuaAPI.build_filename (dir, name .. ".ardour")
local xml = read_file (state_file)
local superclocks = tonumber (xml:match ('superclocks%-per%-second="(%d+)"') or "282240000")
local function sc (samples) return samples * superclocks // lav.rate end
local next_id = tonumber ((assert (xml:match ('id%-counter="(%d+)"'), "no id-counter")))
local function new_id () next_id = next_id + 1; return next_id end

local function region_xml (region_name, source, start, length, whole)
	return string.format ('<Region name="%s" muted="0" opaque="1" locked="0" video-locked="0" automatic="0"'
		.. ' whole-file="%d" import="1" external="0" sync-marked="0" left-of-split="0" right-of-split="0"'
		.. ' hidden="0" position-locked="0" valid-transients="0" start="a%d" length="a%d@a0"'
		.. ' sync-position="a0" ancestral-start="a0" ancestral-length="a0@a0" stretch="1" shift="1"'
		.. ' layering-index="0" tags="" contents="0" envelope-active="0" default-fade-in="0"'
		.. ' default-fade-out="0" fade-in-active="0" fade-out-active="0" scale-amplitude="1" id="%d"'
		.. ' type="audio" first-edit="nothing" source-0="%d" master-source-0="%d" channels="1"/>',
		region_name, whole and 1 or 0, sc (start), sc (length), new_id (), source, source)
end

local sources, whole_regions = {}, {}
-- The file as a source, and a region of it from `start` placed at the session's start.
local function add_file (origin, info, file_name, playlist, start)
	write_file (ARDOUR.LuaAPI.build_filename (audio_dir, file_name), info.data)
	local source = new_id ()
	sources[#sources + 1] = string.format ('<Source name="%s" type="audio" flags="" id="%d"'
		.. ' natural-position="a0" channel="0" origin="%s" gain="1"/>', file_name, source, origin)
	local base = file_name:gsub ("%.wav$", "")
	whole_regions[#whole_regions + 1] = region_xml (base, source, 0, info.samples, true)
	local region = region_xml (base .. ".1", source, start, info.samples - start, false)
	local replaced
	xml, replaced = xml:gsub ('(<Playlist id="' .. playlist .. '"[^>]-)/>', function (head)
		return head .. '>\n      ' .. region .. '\n    </Playlist>'
	end)
	assert (replaced == 1, "playlist " .. playlist .. " not found, or not empty")
end
add_file (lav_wav, lav, "lav.wav", lav_playlist, 0)
add_file (key_wav, key, "key.wav", key_playlist, key_trim)

local function replace_once (empty, filled)
	local a, b = xml:find (empty, 1, true)
	assert (a, "state file: '" .. empty .. "' not found")
	xml = xml:sub (1, a - 1) .. filled .. xml:sub (b + 1)
end
replace_once ("<Sources/>", "<Sources>\n    " .. table.concat (sources, "\n    ") .. "\n  </Sources>")
replace_once ("<Regions/>", "<Regions>\n    " .. table.concat (whole_regions, "\n    ") .. "\n  </Regions>")
replace_once ("<Locations/>", string.format ('<Locations>\n    <Location id="%d" name="session" start="a0"'
	.. ' end="a%d" flags="IsSessionRange" locked="0" timestamp="0" cue="0"/>\n  </Locations>', new_id (), sc (lav.samples)))
xml = xml:gsub ('id%-counter="%d+"', 'id-counter="' .. (next_id + 100) .. '"', 1)
write_file (state_file, xml)

-- Loaded again: the regions are there and the key reaches the side-chain.
local function check_session ()
	assert (load_session (dir, name), "load_session failed")
	local t_lav, t_key = Session:route_by_name ("Lav"):to_track (), Session:route_by_name ("Key"):to_track ()
	assert (t_lav:playlist ():n_regions () == 1 and t_key:playlist ():n_regions () == 1, "regions missing after reload")
	local insert = t_lav:nth_plugin (0):to_insert ()
	assert (insert:has_sidechain () and insert:sidechain_input ():audio (0):connected (), "side-chain lost after reload")
	print (string.format ("session: plug-in latency %d, side-chain port playback latency %d, Lav input %d, Key trimmed by %d",
		insert:signal_latency (), insert:sidechain_input ():audio (0):private_latency_range (true).max,
		t_lav:input ():audio (0):private_latency_range (true).max, key_trim))
end
check_session ()
collectgarbage (); collectgarbage ()
Session:save_state ("", false, false, false, false, false)
close_session ()
